#include "StrictDecoder.h"

#include "../RepairTypes.h"

namespace zmtr::mp4 {

media::CodecContextPtr openStrictDecoder(const AVCodecParameters& parameters, int workarounds) {
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    media::CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0) return nullptr;
    decoder->err_recognition = AV_EF_EXPLODE;
    decoder->log_level_offset = AV_LOG_TRACE + AV_LOG_DEBUG;
    decoder->thread_count = 1;
    if (workarounds != 0) decoder->workaround_bugs = workarounds;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
    return decoder;
}

SampleDecodeTrial::SampleDecodeTrial(const AVCodecParameters& parameters)
    : packet_(av_packet_alloc()), picture_(av_frame_alloc()) {
    // Bytes after a picture are not its business: without this the MPEG-4 and H.263 decoders
    // guess from earlier pictures whether to call them an error, so that only too few bytes
    // reliably fail.
    decoder_ = openStrictDecoder(parameters, FF_BUG_NO_PADDING);
    if (!decoder_ || !packet_ || !picture_) throw Unrecoverable("The pictures of the reference cannot be decoded.");
}

bool SampleDecodeTrial::decodes(InputFile& file, std::uint64_t offset, std::uint64_t size) {
    if (size == 0 || size > static_cast<std::uint64_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
    avcodec_flush_buffers(decoder_.get());
    if (av_new_packet(packet_.get(), static_cast<int>(size)) < 0) throw std::bad_alloc();
    if (file.readAt(offset, packet_->data, static_cast<std::size_t>(size)) != size) {
        av_packet_unref(packet_.get());
        return false;
    }
    packet_->flags |= AV_PKT_FLAG_KEY;
    bool good = avcodec_send_packet(decoder_.get(), packet_.get()) >= 0;
    av_packet_unref(packet_.get());
    // Drained at once, so that a decoder that holds pictures back answers for this one too.
    good = good && avcodec_send_packet(decoder_.get(), nullptr) >= 0;
    while (good) {
        const int result = avcodec_receive_frame(decoder_.get(), picture_.get());
        if (result == AVERROR_EOF || result == AVERROR(EAGAIN)) break;
        good = result >= 0 && picture_->decode_error_flags == 0;
        av_frame_unref(picture_.get());
    }
    return good;
}

}  // namespace zmtr::mp4
