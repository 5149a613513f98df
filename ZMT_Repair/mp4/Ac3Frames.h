#pragma once
// AC-3 and E-AC-3 sync frames: the sync word 0B 77, a header that gives the frame's length, and a
// CRC over the whole frame. In MP4/MOV one sample holds the frames of 1536 sound samples: one
// AC-3 frame, or E-AC-3 frames of 1, 2, 3 or 6 blocks of 256 with their dependent substreams.
#include "SyncFrames.h"

namespace zmtr::mp4 {

class Ac3Frames final : public SyncFrames {
public:
    explicit Ac3Frames(int sampleRate) : sampleRate_(sampleRate) {}

    std::optional<SyncFrame> frameAt(std::span<const std::uint8_t> bytes) override;
    bool headerAt(std::span<const std::uint8_t> bytes) const override { return header(bytes).has_value(); }
    std::size_t largestFrame() const override { return 4096; }
    int blocksPerSample() const override { return 6; }

private:
    std::optional<SyncFrame> header(std::span<const std::uint8_t> bytes) const;
    int sampleRate_;
};

}  // namespace zmtr::mp4
