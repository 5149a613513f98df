#include "LastPictureCheck.h"

#include "RepairTypes.h"

#include <cstring>

namespace zmtr {
namespace {

// Codecs whose non-reference pictures (H.264 nal_ref_idc 0, MPEG-1/2 B-pictures) no later
// picture refers to: the decoder may pass over those before the last without changing how the
// last one decodes, which saves a good part of a group of pictures.
bool unreferencedCanBeSkipped(AVCodecID codec) {
    return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_MPEG2VIDEO || codec == AV_CODEC_ID_MPEG1VIDEO;
}

}  // namespace

// The pictures are numbered in place of their time stamps, which the decoder carries through its
// reordering to the picture it returns: the last number is the last packet's picture.
bool LastPictureDecodesCleanly(const AVCodecParameters& parameters, const std::vector<media::PacketPtr>& pictures,
                               std::size_t from, const std::atomic<bool>* stop) {
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) return true;  // nothing here can tell
    const media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    const media::FramePtr frame(av_frame_alloc());
    const media::PacketPtr numbered(av_packet_alloc());
    if (!decoder || !frame || !numbered) throw RepairIoError("Out of memory");
    if (avcodec_parameters_to_context(decoder.get(), &parameters) < 0) throw RepairIoError("Out of memory");
    decoder->thread_count = 1;  // decoders conceal, and say so, only on one thread
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return true;

    const auto lastNumber = static_cast<std::int64_t>(pictures.size() - from) - 1;
    bool lastSeen = false, lastClean = false;
    auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            if (frame->pts == lastNumber) {
                lastSeen = true;
                lastClean = frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
            }
            av_frame_unref(frame.get());
        }
    };
    for (std::size_t i = from; i < pictures.size(); ++i) {
        if (stop && stop->load()) return false;
        const auto number = static_cast<std::int64_t>(i - from);
        if (av_packet_ref(numbered.get(), pictures[i].get()) < 0) throw RepairIoError("Out of memory");
        numbered->pts = number;
        numbered->dts = AV_NOPTS_VALUE;
        if (unreferencedCanBeSkipped(parameters.codec_id)) decoder->skip_frame = number == lastNumber ? AVDISCARD_DEFAULT : AVDISCARD_NONREF;
        const int sent = avcodec_send_packet(decoder.get(), numbered.get());
        av_packet_unref(numbered.get());
        if (sent < 0 && number == lastNumber) return false;
        receive();
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return lastSeen && lastClean;
}

bool SameForADecoder(const AVPacket& a, const AVPacket& b) {
    if (a.size != b.size || a.flags != b.flags || a.side_data_elems != b.side_data_elems) return false;
    if (a.size > 0 && std::memcmp(a.data, b.data, static_cast<std::size_t>(a.size)) != 0) return false;
    for (int i = 0; i < a.side_data_elems; ++i) {
        const AVPacketSideData &x = a.side_data[i], &y = b.side_data[i];
        if (x.type != y.type || x.size != y.size || (x.size > 0 && std::memcmp(x.data, y.data, x.size) != 0)) return false;
    }
    return true;
}

}  // namespace zmtr
