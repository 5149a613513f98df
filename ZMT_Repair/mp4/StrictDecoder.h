#pragma once
// A decoder that reports every error instead of hiding it, for trials of data against a set-up:
// one thread, errors explode, and its complaints (the expected answer to a wrong guess) stay off the log.
#include "FfmpegHandles.h"
#include "InputFile.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zmtr::mp4 {

// Null when no decoder for `parameters` opens. `workarounds` (FF_BUG_*), when given, replace the
// decoder's own guesses about the encoder's bugs.
media::CodecContextPtr openStrictDecoder(const AVCodecParameters& parameters, int workarounds = 0);

// Sends `bytes` (not empty) alone to `decoder`, flushed first; avcodec_send_packet's answer.
// `packet` holds no buffer of its own, so the decoder takes a copy of them with the zeroed room
// it may read past a packet's end.
int sendAlone(AVCodecContext& decoder, AVPacket& packet, std::span<const std::uint8_t> bytes);

struct SampleExtent {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Decodes one sample at a time, afresh each time: the pictures that `sample` of `file` decodes
// to (a hash of them), or none when it does not decode without an error. The pictures it refers
// to are decoded against none, or against `before` (decoded first, their own errors not counted)
// where a decoder would skip it without them; that tells whether its syntax holds and what it
// holds, not how it looks in the recording.
class SampleDecodeTrial {
public:
    // Throws Unrecoverable when the decoder does not open.
    explicit SampleDecodeTrial(const AVCodecParameters& parameters);

    std::optional<std::uint64_t> picturesOf(InputFile& file, SampleExtent sample, std::span<const SampleExtent> before = {});

    // True when `sample`, decoded after `before` (from a key picture on), gives its picture
    // without an error, none of it concealed: bytes pushed into the middle of a slice often
    // decode, only not to the end.
    bool decodesWhole(InputFile& file, SampleExtent sample, std::span<const SampleExtent> before);

private:
    media::CodecContextPtr decoder_;
    media::PacketPtr packet_;
    // Sends `sample`; false when it cannot be read or the decoder refuses it.
    bool send(InputFile& file, SampleExtent sample, std::int64_t stamp = AV_NOPTS_VALUE);
    // Receives what the decoder has ready, hashing the pictures into `hash`; false on an error
    // (or a picture with errors, if `strict`).
    bool receiveAll(bool strict, std::uint64_t& hash);

    media::FramePtr picture_;
};

}  // namespace zmtr::mp4
