#pragma once
#include "Ffmpeg.h"

#include <cstdint>

namespace zmtr {

// Tells whether a packet of one stream can be whole, from its bytes alone: not empty, not a
// zero-filled range where the codec never writes one (PCM and raw pictures can be all zeros),
// and for length-prefixed H.264/HEVC (as MP4 and Matroska store them) NAL units whose length
// fields fill the packet exactly, each with a valid NAL header. A cut or overwritten sample
// fails these checks with near certainty; a whole one always passes.
class PacketCheck {
public:
    explicit PacketCheck(const AVCodecParameters& parameters);
    bool whole(const AVPacket& packet) const;
    // The same, whether or not the demuxer flagged the packet corrupt.
    bool wholeApartFromFlags(const AVPacket& packet) const;
    // Whether a sound packet that a parser cut from a stream (MPEG-PS/TS) ends inside a frame:
    // the sizes its frame headers state (MPEG audio, ADTS AAC, AC-3, E-AC-3) run past its end.
    // A packet without such headers is never taken for cut.
    bool endsInsideAFrame(const AVPacket& packet) const;

private:
    AVCodecID codec_;
    bool zerosAreValid_;
    int nalLengthBytes_ = 0;  // 1, 2 or 4 when the packets are length-prefixed NAL units

    bool nalUnitsFill(const std::uint8_t* data, int size) const;
};

}  // namespace zmtr
