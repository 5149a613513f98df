#pragma once
// Lengths of raw AAC frames. In MP4 they carry no sync word and no length; the decoder is what
// knows where a frame ends. When handed several frames at once it decodes them one after the
// other, and each picture of sound it returns tells how many bytes were left when it began.
#include "FfmpegHandles.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zmtr::mp4 {

class AacFrames {
public:
    // Throws Unrecoverable when no AAC decoder can be opened with these parameters.
    explicit AacFrames(const AVCodecParameters& parameters);

    struct Run {
        std::vector<std::uint32_t> sizes;    // of the frames that decode one after the other
        bool oneMoreOfUnknownSize = false;   // after them a frame decodes, but what follows it does not
    };
    // The frames at the start of `bytes`, at most `most` of them.
    Run framesAt(std::span<const std::uint8_t> bytes, std::size_t most = SIZE_MAX);

    // The sizes of the frames that fill `bytes` exactly, one after the other; none otherwise.
    std::vector<std::uint32_t> framesFilling(std::span<const std::uint8_t> bytes);

    // True when a frame that decodes starts `bytes`.
    bool frameStartsAt(std::span<const std::uint8_t> bytes);

    // True when `bytes` decode as exactly one frame, nothing left over.
    bool isOneFrame(std::span<const std::uint8_t> bytes);

    // The length of the frame at the start of `bytes` when nothing after it is known to end it:
    // the smallest length that decodes; 0 when no length does.
    std::uint32_t smallestFrameAt(std::span<const std::uint8_t> bytes);

    // No AAC frame is longer (6144 bits per channel).
    std::size_t largestFrame() const { return largestFrame_; }

private:
    // Decodes `bytes` as one packet, up to `most` frames; the remaining-bytes count of each
    // picture of sound in order. `failed` tells whether decoding stopped on an error.
    std::vector<int> decode(std::span<const std::uint8_t> bytes, bool& failed, std::size_t most = SIZE_MAX);

    media::CodecContextPtr decoder_;
    media::PacketPtr packet_;
    media::FramePtr frame_;
    std::size_t largestFrame_ = 0;
};

}  // namespace zmtr::mp4
