#include "MendedMeasure.h"

#include "RecordingShape.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zmtr {
namespace {

constexpr int kPacketsBetweenStopChecks = 256;
// Runs of pictures with the sound's lead before them needed to tell which lead is the usual one.
constexpr std::size_t kFewestLeads = 8;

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

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The time spans of the runs of `stream`'s packets in file order.
std::vector<double> runSpans(const std::vector<PlacedPacket>& packets, int stream) {
    std::vector<double> spans;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].stream != stream) continue;
        double start = packets[i].start, end = packets[i].end;
        for (; i + 1 < packets.size() && packets[i + 1].stream == stream; ++i) {
            start = std::min(start, packets[i + 1].start);
            end = std::max(end, packets[i + 1].end);
        }
        spans.push_back(end - start);
    }
    return spans;
}

std::optional<SoundDrift> driftOf(const std::vector<PlacedPacket>& packets, int pictures, int sound) {
    // Each run of pictures after sound: how far that sound reaches past its first picture.
    std::vector<std::pair<double, double>> leads;  // picture time, lead
    std::optional<double> soundEnd;
    bool fresh = false, inPictures = false;
    std::vector<double> pictureSteps;
    for (const PlacedPacket& packet : packets) {
        if (packet.stream == pictures) {
            pictureSteps.push_back(packet.end - packet.start);
            if (!inPictures && fresh) leads.emplace_back(packet.start, *soundEnd - packet.start);
            inPictures = true;
            fresh = false;
            continue;
        }
        inPictures = false;
        if (packet.stream != sound) continue;
        soundEnd = std::max(soundEnd.value_or(packet.end), packet.end);
        fresh = true;
    }
    if (leads.size() < kFewestLeads) return std::nullopt;
    std::vector<double> values;
    for (const auto& lead : leads) values.push_back(lead.second);
    const double usual = median(values);
    const auto furthest = std::max_element(leads.begin(), leads.end(), [usual](const auto& a, const auto& b) {
        return std::abs(a.second - usual) < std::abs(b.second - usual);
    });
    const double allowed = median(runSpans(packets, pictures)) + median(runSpans(packets, sound)) + median(pictureSteps);
    return SoundDrift{furthest->second - usual, furthest->first, allowed};
}

}  // namespace

std::vector<SoundDrift> SoundDrifts(std::vector<PlacedPacket> packets, int pictures, const std::vector<int>& sounds) {
    std::stable_sort(packets.begin(), packets.end(),
                     [](const PlacedPacket& a, const PlacedPacket& b) { return a.position < b.position; });
    std::vector<SoundDrift> drifts;
    for (const int sound : sounds)
        if (const auto drift = driftOf(packets, pictures, sound)) drifts.push_back(*drift);
    return drifts;
}

MendedMeasure Measure(const ReadOnlyDemuxer& file, const RepairContext& context) {
    AVFormatContext& format = *file.format();
    MendedMeasure measure;
    for (unsigned i = 0; i < format.nb_streams; ++i) ++measure.tracks[StreamType(*format.streams[i])];
    const int pictures = PictureStream(format);

    std::vector<std::optional<double>> ends(format.nb_streams);
    std::vector<double> pictureStamps;
    std::vector<PlacedPacket> placed;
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
            const std::int64_t decoded = packet->dts != AV_NOPTS_VALUE ? packet->dts : stamp;
            if (packet->pos >= 0)
                placed.push_back({packet->pos, index, static_cast<double>(decoded) * av_q2d(format.streams[index]->time_base),
                                  static_cast<double>(decoded + packet->duration) * av_q2d(format.streams[index]->time_base)});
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

    std::vector<int> sounds;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        if (!ends[i] || StreamType(*format.streams[i]) != "audio") continue;
        measure.soundEnds.push_back(*ends[i]);
        sounds.push_back(static_cast<int>(i));
    }
    if (pictures >= 0) {
        // Program and transport streams place packets by their decoders' buffers, sound well
        // ahead of its pictures: their order says nothing of sync.
        const std::string_view layout = format.iformat->name;
        if (layout != "mpeg" && layout != "mpegts") measure.drifts = SoundDrifts(std::move(placed), pictures, sounds);
        measure.picturesEnd = ends[pictures];
        measure.pictureRate = commonestRate(std::move(pictureStamps));
        tryDecoding(*format.streams[pictures], keys, measure);
    }
    return measure;
}

}  // namespace zmtr
