#pragma once
// Sound whose frames begin with a sync word and a header that gives their length: AC-3 and
// E-AC-3, MP3. In MP4/MOV a sample holds the frames of a fixed number of
// blocks; each frame found is checked (by its CRC, or by decoding it).
#include "Ffmpeg.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace zmtr::mp4 {

struct SyncFrame {
    std::uint32_t size = 0;  // bytes
    int blocks = 1;          // of the codec's blocks of sound samples
    bool dependent = false;  // an E-AC-3 dependent substream: it goes with the frame before it
};

class SyncFrames {
public:
    virtual ~SyncFrames() = default;

    // The frame that starts `bytes`, if a whole frame of the track's set-up that checks does.
    virtual std::optional<SyncFrame> frameAt(std::span<const std::uint8_t> bytes) = 0;
    // True when `bytes` begin with a frame header of the track's set-up (the frame may go on past them).
    virtual bool headerAt(std::span<const std::uint8_t> bytes) const = 0;
    // No frame is longer.
    virtual std::size_t largestFrame() const = 0;
    // Blocks in one sample.
    virtual int blocksPerSample() const = 0;
};

bool hasSyncFrames(AVCodecID codec);

// The frames of `sound`'s codec; null for a codec without sync frames. Throws Unrecoverable when
// the decoder that checks them does not open.
std::unique_ptr<SyncFrames> makeSyncFrames(const AVCodecParameters& sound);

}  // namespace zmtr::mp4
