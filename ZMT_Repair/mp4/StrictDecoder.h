#pragma once
// A decoder that reports every error instead of hiding it, for trials of data against a set-up:
// one thread, errors explode, and its complaints (the expected answer to a wrong guess) stay off the log.
#include "FfmpegHandles.h"
#include "InputFile.h"

#include <cstdint>

namespace zmtr::mp4 {

// Null when no decoder for `parameters` opens. `workarounds` (FF_BUG_*), when given, replace the
// decoder's own guesses about the encoder's bugs.
media::CodecContextPtr openStrictDecoder(const AVCodecParameters& parameters, int workarounds = 0);

// Decodes one sample at a time, each on its own: true when [offset, offset + size) of `file`
// decodes as a picture without an error. Pictures that refer to others are decoded against none,
// which tells whether their syntax holds, not how they look.
class SampleDecodeTrial {
public:
    // Throws Unrecoverable when the decoder does not open.
    explicit SampleDecodeTrial(const AVCodecParameters& parameters);

    bool decodes(InputFile& file, std::uint64_t offset, std::uint64_t size);

private:
    media::CodecContextPtr decoder_;
    media::PacketPtr packet_;
    media::FramePtr picture_;
};

}  // namespace zmtr::mp4
