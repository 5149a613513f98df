#include "PictureCheck.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// Receives every picture the decoder has ready; false on a decoding error.
bool receiveAll(AVCodecContext& decoder, AVFrame& picture, std::size_t& pictures) {
    for (;;) {
        const int result = avcodec_receive_frame(&decoder, &picture);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return false;
        ++pictures;
        av_frame_unref(&picture);
    }
}

}  // namespace

bool firstPicturesDecode(InputFile& input, const SampleIndex& index, const ReferenceRecording& reference,
                         std::size_t count) {
    const AVCodecParameters& parameters = *reference.video().parameters;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    media::CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr picture(av_frame_alloc());
    if (!decoder || !packet || !picture || avcodec_parameters_to_context(decoder.get(), &parameters) < 0) return false;
    decoder->err_recognition = AV_EF_EXPLODE;  // an error ends decoding instead of being hidden
    decoder->log_level_offset = AV_LOG_TRACE + AV_LOG_DEBUG;  // what goes wrong is the answer, not news
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;

    std::size_t pictures = 0;
    const std::size_t tried = std::min(count, index.video.size());
    for (std::size_t i = 0; i < tried; ++i) {
        const VideoSample& sample = index.video[i];
        if (av_new_packet(packet.get(), static_cast<int>(sample.size)) < 0) return false;
        if (input.readAt(sample.offset, packet->data, sample.size) != sample.size) return false;
        if (sample.key) packet->flags |= AV_PKT_FLAG_KEY;
        const bool sent = avcodec_send_packet(decoder.get(), packet.get()) >= 0;
        av_packet_unref(packet.get());
        if (!sent || !receiveAll(*decoder, *picture, pictures)) return false;
    }
    if (avcodec_send_packet(decoder.get(), nullptr) < 0 || !receiveAll(*decoder, *picture, pictures)) return false;
    return pictures > 0;
}

}  // namespace zmtr::mp4
