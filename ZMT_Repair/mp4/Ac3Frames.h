#pragma once
// AC-3 and E-AC-3 sync frames: the sync word 0B 77, a header that gives the frame's length, and a
// CRC over the whole frame. In MP4/MOV one sample holds the frames of 1536 sound samples: one
// AC-3 frame, or E-AC-3 frames of 1, 2, 3 or 6 blocks of 256 with their dependent substreams.
#include <cstdint>
#include <optional>
#include <span>

namespace zmtr::mp4 {

struct Ac3Frame {
    std::uint32_t size = 0;       // bytes
    int blocks = 6;               // of 256 sound samples each
    bool dependent = false;       // an E-AC-3 dependent substream: it goes with the frame before it
};

class Ac3Frames {
public:
    explicit Ac3Frames(int sampleRate) : sampleRate_(sampleRate) {}

    // The frame that starts `bytes`, if a whole frame of this sampling rate with a right CRC does.
    std::optional<Ac3Frame> frameAt(std::span<const std::uint8_t> bytes) const;

    // True when `bytes` begin with a frame header of this sampling rate (the frame may go on past them).
    bool headerAt(std::span<const std::uint8_t> bytes) const { return header(bytes).has_value(); }

    // No frame is longer.
    static constexpr std::size_t largestFrame = 4096;
    static constexpr int blocksPerSample = 6;

private:
    std::optional<Ac3Frame> header(std::span<const std::uint8_t> bytes) const;
    int sampleRate_;
};

}  // namespace zmtr::mp4
