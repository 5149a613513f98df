#include "MendedMeasure.h"

#include "RecordingShape.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace zmtr {
namespace {

constexpr int kPacketsBetweenStopChecks = 256;
// Runs of pictures with the sound's lead before them needed to tell which lead is the usual one.
constexpr std::size_t kFewestLeads = 8;
constexpr std::size_t kRunsInARow = 3;

// Holds a reference to the packet's data, so it outlives the unref the reading loop does after
// each packet.
media::PacketPtr copyOf(const AVPacket& packet) {
    media::PacketPtr copy(av_packet_alloc());
    if (!copy || av_packet_ref(copy.get(), &packet) < 0) throw std::bad_alloc();
    return copy;
}

// Gives AV_NOPTS_VALUE when the packet has neither stamp; add() tests for that before it computes
// with the result.
std::int64_t stampOf(const AVPacket& packet) { return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts; }

// The step between pictures most of them keep; damage and cuts leave gaps, not another step.
double commonestRate(std::vector<double> stamps) {
    // Packets come in decoding order, which can differ from the order of display, so the stamps
    // are sorted before steps are taken. Equal stamps give no step.
    std::sort(stamps.begin(), stamps.end());
    std::vector<double> steps;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i] > stamps[i - 1]) steps.push_back(stamps[i] - stamps[i - 1]);
    if (steps.empty()) return 0;
    // The median step stands for the usual one: steps of 0.04, 0.04, 0.04 and 2 s give 0.04, so 25
    // pictures a second, where their mean would give about 2.
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    return 1.0 / steps[steps.size() / 2];
}

// A key picture decodes on its own: sent alone and drained, it gives a picture.
bool decodesAlone(AVCodecContext& decoder, const AVPacket& key, AVFrame& picture) {
    // The previous try left the decoder drained, and it takes no new packet until it is flushed.
    avcodec_flush_buffers(&decoder);
    if (avcodec_send_packet(&decoder, &key) < 0) return false;
    // The null packet starts draining, so a decoder that holds pictures back gives out the one it
    // has.
    avcodec_send_packet(&decoder, nullptr);
    const bool decoded = avcodec_receive_frame(&decoder, &picture) == 0;
    av_frame_unref(&picture);
    return decoded;
}

void tryDecoding(const AVStream& stream, std::initializer_list<const AVPacket*> keys, MendedMeasure& measure) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) return;  // nothing here can tell; the remux left such pictures as they were
    media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    media::FramePtr picture(av_frame_alloc());
    if (!decoder || !picture || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0) throw std::bad_alloc();
    decoder->thread_count = 1;
    // A decoder that does not open counts as no try, so its pictures are not reported as
    // undecodable.
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return;
    for (const AVPacket* key : keys) {
        // A slot stays empty when the file had too few key pictures to fill it.
        if (!key) continue;
        ++measure.decodeTries;
        if (!decodesAlone(*decoder, *key, *picture))
            measure.undecodedAt.push_back(static_cast<double>(stampOf(*key)) * av_q2d(stream.time_base));
    }
}

// Works on its own copy, since nth_element reorders it. The values must not be empty; an even
// number of them gives the upper of the two middle ones.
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
        // Moves the outer index along, so the next round starts after the run. A packet of any
        // other stream ends the run.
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
            // A lead is taken once per run of pictures, and only if sound came since the last run;
            // a subtitle between two pictures therefore adds none. Sound reaching 5.2 s before a
            // picture at 5.0 s is a lead of 0.2.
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
    // Where pictures go on after a gap before the sound does, one run stands out: a departure
    // counts when runs in a row keep it (the least of them).
    SoundDrift drift;
    // Departures of 0, 3, 0 keep 0, so a lone outlier vanishes, while 2.0, 2.1, 2.2 keep 2.0,
    // placed at the first of the three. Between windows the largest kept departure wins, and the
    // earlier one on a tie.
    for (std::size_t i = 0; i + kRunsInARow <= leads.size(); ++i) {
        double kept = leads[i].second - usual;
        for (std::size_t j = i + 1; j < i + kRunsInARow; ++j) {
            const double departure = leads[j].second - usual;
            if (std::abs(departure) < std::abs(kept)) kept = departure;
        }
        if (std::abs(kept) > std::abs(drift.seconds)) drift = {kept, leads[i].first, 0};
    }
    // The medians have values to work on: enough leads were found, so there are runs of both
    // streams and at least one picture.
    drift.allowed = median(runSpans(packets, pictures)) + median(runSpans(packets, sound)) + median(pictureSteps);
    return drift;
}

}  // namespace

std::vector<SoundDrift> SoundDrifts(std::vector<PlacedPacket> packets, int pictures, const std::vector<int>& sounds) {
    // Packets with the same position stay in the order they were added. A track without enough
    // leads is left out of the result, so its entries do not line up with `sounds`.
    std::stable_sort(packets.begin(), packets.end(),
                     [](const PlacedPacket& a, const PlacedPacket& b) { return a.position < b.position; });
    std::vector<SoundDrift> drifts;
    for (const int sound : sounds)
        if (const auto drift = driftOf(packets, pictures, sound)) drifts.push_back(*drift);
    return drifts;
}

void PacketTally::add(const AVFormatContext& format, const AVPacket& packet, bool secondHalf,
                      std::optional<std::int64_t> position, RealBytes realBytes) {
    const int index = packet.stream_index;
    if (index < 0 || static_cast<unsigned>(index) >= format.nb_streams) return;
    // Grows on demand, as a format can gain streams while it is being read.
    if (ends_.size() < format.nb_streams) ends_.resize(format.nb_streams);
    const double second = av_q2d(format.streams[index]->time_base);
    const std::int64_t stamp = stampOf(packet);
    if (stamp != AV_NOPTS_VALUE) {
        const double end = static_cast<double>(stamp + packet.duration) * second;
        ends_[index] = std::max(ends_[index].value_or(end), end);
        // The ends use the display stamp, but a packet's place is compared by decoding time, which
        // is what the interleaving follows. Without a dts the display stamp stands in.
        const std::int64_t decoded = packet.dts != AV_NOPTS_VALUE ? packet.dts : stamp;
        if (position)
            placed_.push_back({*position, index, static_cast<double>(decoded) * second,
                               static_cast<double>(decoded + packet.duration) * second});
    }
    if (index != PictureStream(format)) return;
    if (stamp != AV_NOPTS_VALUE) pictureStamps_.push_back(static_cast<double>(stamp) * second);
    if (!(packet.flags & AV_PKT_FLAG_KEY)) return;
    // Keys at 0, 30, 60 and 90 % of the file go to first, last, middle and last again, so 0, 60
    // and 90 % remain. When no key follows the middle one, lastKey_ holds the latest key before
    // it, or nothing.
    KeyPicture& kept = !firstKey_.packet ? firstKey_ : !middleKey_.packet && secondHalf ? middleKey_ : lastKey_;
    if (realBytes) {
        // Its stand-in bytes are not worth a copy.
        kept.packet.reset(av_packet_alloc());
        if (!kept.packet || av_packet_copy_props(kept.packet.get(), &packet) < 0) throw std::bad_alloc();
        // av_packet_copy_props leaves out data and size; readKeyPictures needs the size to make
        // room for the real bytes.
        kept.packet->size = packet.size;
    } else {
        kept.packet = copyOf(packet);
    }
    // Assigned even when empty, so that a reader left from an earlier key in this slot is not used
    // for the new one.
    kept.realBytes = std::move(realBytes);
}

void PacketTally::readKeyPictures() {
    for (KeyPicture* key : {&firstKey_, &middleKey_, &lastKey_}) {
        if (!key->realBytes) continue;
        media::PacketPtr whole(av_packet_alloc());
        // The properties are copied after av_new_packet, which resets the fields to their
        // defaults.
        if (!whole || av_new_packet(whole.get(), key->packet->size) < 0 || av_packet_copy_props(whole.get(), key->packet.get()) < 0) {
            throw std::bad_alloc();
        }
        key->realBytes({whole->data, static_cast<std::size_t>(whole->size)});
        // Replaces the kept packet once its bytes are read, and clearing the reader then lets
        // finish() accept it and makes a second call do nothing.
        key->packet = std::move(whole);
        key->realBytes = {};
    }
}

// `format` must be a context opened for reading, since its iformat is used, and its streams must
// be in the order that add() saw.
MendedMeasure PacketTally::finish(const AVFormatContext& format) {
    for (const KeyPicture* key : {&firstKey_, &middleKey_, &lastKey_}) {
        if (key->realBytes) throw std::logic_error("A key picture's bytes were not read before the measure.");
    }
    MendedMeasure measure;
    for (unsigned i = 0; i < format.nb_streams; ++i) ++measure.tracks[StreamType(*format.streams[i])];
    std::vector<int> sounds;
    // ends_ is shorter than the stream list when no packet was added for it to grow; sound tracks
    // without a stamped packet give no end.
    for (unsigned i = 0; i < format.nb_streams && i < ends_.size(); ++i) {
        if (!ends_[i] || StreamType(*format.streams[i]) != "audio") continue;
        measure.soundEnds.push_back(*ends_[i]);
        sounds.push_back(static_cast<int>(i));
    }
    const int pictures = PictureStream(format);
    if (pictures >= 0) {
        // Program and transport streams place packets by their decoders' buffers, sound well
        // ahead of its pictures: their order says nothing of sync.
        const std::string_view layout = format.iformat->name;
        if (layout != "mpeg" && layout != "mpegts") measure.drifts = SoundDrifts(std::move(placed_), pictures, sounds);
        if (static_cast<std::size_t>(pictures) < ends_.size()) measure.picturesEnd = ends_[pictures];
        measure.pictureRate = commonestRate(std::move(pictureStamps_));
        tryDecoding(*format.streams[pictures], {firstKey_.packet.get(), middleKey_.packet.get(), lastKey_.packet.get()}, measure);
    }
    return measure;
}

MendedMeasure Measure(const ReadOnlyDemuxer& file, const RepairContext& context) {
    AVFormatContext& format = *file.format();
    PacketTally tally;
    media::PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    for (long count = 0; av_read_frame(&format, packet.get()) >= 0; ++count) {
        if (count % kPacketsBetweenStopChecks == 0) context.throwIfStopped();
        const std::optional<std::int64_t> position = packet->pos >= 0 ? std::optional(packet->pos) : std::nullopt;
        // An unknown position is negative, so such a packet counts as in the first half and takes
        // no part in the drift.
        tally.add(format, *packet, packet->pos >= file.size() / 2, position);
        av_packet_unref(packet.get());
    }
    // Any failed read ends the loop; this check keeps a stop since the last one from going on to
    // the decoding.
    context.throwIfStopped();
    return tally.finish(format);
}

}  // namespace zmtr
