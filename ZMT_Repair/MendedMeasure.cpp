#include "MendedMeasure.h"

#include "RecordingShape.h"

#include <algorithm>
#include <cmath>

namespace zmtr {
namespace {

constexpr int kPacketsBetweenStopChecks = 256;

// The key pictures the check decodes.
struct KeyPictures {
    media::PacketPtr first, middle, last;
};

media::PacketPtr copyOf(const AVPacket& packet) {
    media::PacketPtr copy(av_packet_alloc());
    if (!copy || av_packet_ref(copy.get(), &packet) < 0) throw std::bad_alloc();
    return copy;
}

std::int64_t stampOf(const AVPacket& packet) { return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts; }

// The step between pictures most of them keep; damage and cuts leave gaps, not another step.
double commonestRate(std::vector<double> stamps) {
    std::sort(stamps.begin(), stamps.end());
    std::vector<double> steps;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i] > stamps[i - 1]) steps.push_back(stamps[i] - stamps[i - 1]);
    if (steps.empty()) return 0;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    return 1.0 / steps[steps.size() / 2];
}

// A key picture decodes on its own: sent alone and drained, it gives a picture.
bool decodesAlone(AVCodecContext& decoder, const AVPacket& key, AVFrame& picture) {
    avcodec_flush_buffers(&decoder);
    if (avcodec_send_packet(&decoder, &key) < 0) return false;
    avcodec_send_packet(&decoder, nullptr);
    const bool decoded = avcodec_receive_frame(&decoder, &picture) == 0;
    av_frame_unref(&picture);
    return decoded;
}

void tryDecoding(const AVStream& stream, const KeyPictures& keys, MendedMeasure& measure) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) return;  // nothing here can tell; the remux left such pictures as they were
    media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    media::FramePtr picture(av_frame_alloc());
    if (!decoder || !picture || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0) throw std::bad_alloc();
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return;
    for (const AVPacket* key : {keys.first.get(), keys.middle.get(), keys.last.get()}) {
        if (!key) continue;
        ++measure.decodeTries;
        if (!decodesAlone(*decoder, *key, *picture))
            measure.undecodedAt.push_back(static_cast<double>(stampOf(*key)) * av_q2d(stream.time_base));
    }
}

}  // namespace

MendedMeasure Measure(const ReadOnlyDemuxer& file, const RepairContext& context) {
    AVFormatContext& format = *file.format();
    MendedMeasure measure;
    for (unsigned i = 0; i < format.nb_streams; ++i) ++measure.tracks[StreamType(*format.streams[i])];
    const int pictures = PictureStream(format);

    std::vector<std::optional<double>> ends(format.nb_streams);
    std::vector<double> pictureStamps;
    KeyPictures keys;
    media::PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    for (long count = 0; av_read_frame(&format, packet.get()) >= 0; ++count) {
        if (count % kPacketsBetweenStopChecks == 0) context.throwIfStopped();
        const int index = packet->stream_index;
        const std::int64_t stamp = stampOf(*packet);
        if (stamp != AV_NOPTS_VALUE) {
            const double end = static_cast<double>(stamp + packet->duration) * av_q2d(format.streams[index]->time_base);
            ends[index] = std::max(ends[index].value_or(end), end);
        }
        if (index == pictures) {
            if (stamp != AV_NOPTS_VALUE) pictureStamps.push_back(static_cast<double>(stamp) * av_q2d(format.streams[index]->time_base));
            if (packet->flags & AV_PKT_FLAG_KEY) {
                if (!keys.first) keys.first = copyOf(*packet);
                else if (!keys.middle && packet->pos >= file.size() / 2) keys.middle = copyOf(*packet);
                else keys.last = copyOf(*packet);
            }
        }
        av_packet_unref(packet.get());
    }
    context.throwIfStopped();

    for (unsigned i = 0; i < format.nb_streams; ++i)
        if (ends[i] && StreamType(*format.streams[i]) == "audio") measure.soundEnds.push_back(*ends[i]);
    if (pictures >= 0) {
        measure.picturesEnd = ends[pictures];
        measure.pictureRate = commonestRate(std::move(pictureStamps));
        tryDecoding(*format.streams[pictures], keys, measure);
    }
    return measure;
}

}  // namespace zmtr
