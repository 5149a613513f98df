#include "RebuiltFileWriter.h"

#include "VideoTiming.h"

extern "C" {
#include <libavutil/timecode.h>
}
#include "MuxerOutput.h"

#include <algorithm>
#include <optional>

namespace zmtr::mp4 {
namespace {

// The context's output belongs to the MuxerOutput it writes through.
using media::OutputContextPtr;

// The output's own error where a write met one, else the muxer's.
[[noreturn]] void throwWriteError(const MuxerOutput& output, const AVFormatContext& format, int status) {
    output.fail(format.pb && format.pb->error < 0 ? format.pb->error : status);
}

// True when the muxer writes a sample description for the tag `parameters` carry: one of its
// tables has it, or it is the timed-metadata tag it describes of its own accord.
bool muxerKnowsTag(const AVFormatContext& format, const AVCodecParameters& parameters) {
    if (parameters.codec_tag == MKTAG('g', 'p', 'm', 'd')) return true;
    return parameters.codec_tag != 0 && format.oformat->codec_tag &&
           av_codec_get_id(format.oformat->codec_tag, parameters.codec_tag) == parameters.codec_id;
}

AVStream& addStream(AVFormatContext& format, const ReferenceStream& reference, const MuxerOutput& output) {
    AVStream* stream = avformat_new_stream(&format, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, reference.parameters.get()) < 0) throwWriteError(output, format, AVERROR(ENOMEM));
    if (stream->codecpar->codec_tag != 0 && !muxerKnowsTag(format, *stream->codecpar)) {
        stream->codecpar->codec_tag = 0;  // the muxer picks its own for this codec
    }
    stream->time_base = reference.timeBase;
    stream->avg_frame_rate = reference.frameRate;
    for (const auto& [type, bytes] : reference.sideData) {
        std::uint8_t* data = av_stream_new_side_data(stream, type, bytes.size());
        if (!data) throwWriteError(output, format, AVERROR(ENOMEM));
        std::copy(bytes.begin(), bytes.end(), data);
    }
    if (!reference.language.empty()) av_dict_set(&stream->metadata, "language", reference.language.c_str(), 0);
    return *stream;
}

// Places of the pictures on the time line: in decoding order as the scan gave them, in
// presentation order from the picture order, and how many places decoding must run ahead.
struct PicturePlaces {
    std::vector<std::int64_t> decoding;
    std::vector<std::int64_t> presentation;
    std::int64_t delay = 0;
};

PicturePlaces picturePlaces(const std::vector<VideoSample>& video) {
    std::vector<PictureOrder> orders;
    PicturePlaces places;
    orders.reserve(video.size());
    places.decoding.reserve(video.size());
    for (const VideoSample& sample : video) {
        orders.push_back(sample.order);
        places.decoding.push_back(sample.slot);
    }
    places.presentation = presentationSlots(orders, places.decoding);
    for (std::size_t i = 0; i < video.size(); ++i) {
        places.delay = std::max(places.delay, places.decoding[i] - places.presentation[i]);
    }
    return places;
}

// The reference's tracks in order; for a model that lists none, the pictures and then the sound.
std::vector<ReferenceTrack> tracksInOrder(const ReferenceRecording& reference) {
    std::vector<ReferenceTrack> order = reference.tracks();
    if (!order.empty()) return order;
    order.push_back({ReferenceTrack::Kind::Video, 0, {}});
    for (std::size_t sound = 0; sound < reference.sounds().size(); ++sound) {
        order.push_back({ReferenceTrack::Kind::Sound, sound, {}});
    }
    return order;
}


// Has the muxer write a timecode track starting at `frame`: it does for a video stream with a
// "timecode" tag, counting at that stream's rate, so the tag is set only where that rate counts
// as the timecode does.
bool tagTimecode(AVStream& video, const ReferenceTimecode& timecode, std::uint32_t frame) {
    AVTimecode counter;
    if (frame > INT32_MAX ||
        av_timecode_init(&counter, timecode.rate, timecode.dropFrame ? AV_TIMECODE_FLAG_DROPFRAME : 0, 0, nullptr) < 0) {
        return false;
    }
    char text[AV_TIMECODE_STR_SIZE];
    av_timecode_make_string(&counter, text, static_cast<int>(frame));
    AVTimecode atVideoRate;
    if (av_timecode_init_from_string(&atVideoRate, video.avg_frame_rate, text, nullptr) < 0 ||
        atVideoRate.start != static_cast<int>(frame)) {
        return false;
    }
    return av_dict_set(&video.metadata, "timecode", text, 0) >= 0;
}

// The byte a sample frame of silence repeats in PCM of this codec.
std::uint8_t pcmSilence(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_PCM_U8: return 0x80;
    case AV_CODEC_ID_PCM_ALAW: return 0xd5;
    case AV_CODEC_ID_PCM_MULAW: return 0xff;
    default: return 0;  // signed integers and floats
    }
}

}  // namespace

OutputKind outputKindFor(const std::string& majorBrand) {
    if (majorBrand == "qt  ") return {"mov", ""};
    if (majorBrand.starts_with("3g2")) return {"3g2", majorBrand};
    if (majorBrand.starts_with("3g")) return {"3gp", majorBrand};
    if (majorBrand.starts_with("M4V") || majorBrand.starts_with("M4A")) return {"ipod", majorBrand};
    return {"mp4", majorBrand};
}

WrittenFile writeRebuiltFile(InputFile& input, const SampleIndex& index, const ReferenceRecording& reference,
                             const OutputKind& kind, TempOutput& file,
                             const RepairContext& context, const std::function<void(double)>& progress) {
    MuxerOutput output(file, context);
    AVFormatContext* allocated = nullptr;
    if (const int made = avformat_alloc_output_context2(&allocated, nullptr, kind.muxer.c_str(), output.url().c_str()); made < 0) {
        output.fail(made);
    }
    OutputContextPtr format(allocated);
    const ReferenceStream& videoReference = reference.video();
    // The tracks in the reference's order; a sound track only when sound of it was found.
    std::vector<bool> soundFound(reference.sounds().size(), false);
    if (reference.soundTracksToldApart()) {
        for (const AudioSample& sample : index.audio) soundFound[sample.track] = true;
    }
    AVStream* video = nullptr;
    AVStream* data = nullptr;
    std::vector<AVStream*> sounds(reference.sounds().size(), nullptr);
    const std::vector<ReferenceTrack> order = tracksInOrder(reference);
    for (const ReferenceTrack& track : order) {
        if (track.kind == ReferenceTrack::Kind::Video) {
            video = &addStream(*format, videoReference, output);
        } else if (track.kind == ReferenceTrack::Kind::Sound && soundFound[track.sound]) {
            sounds[track.sound] = &addStream(*format, reference.sounds()[track.sound].stream, output);
        } else if (track.kind == ReferenceTrack::Kind::Data && !index.data.empty() &&
                   muxerKnowsTag(*format, *reference.dataTrack()->parameters)) {
            data = &addStream(*format, *reference.dataTrack(), output);
        }
    }

    WrittenFile written;
    written.data = data != nullptr;
    written.timecode = index.timecodeFrame && reference.timecode() && video &&
                       tagTimecode(*video, *reference.timecode(), *index.timecodeFrame);

    output.attach(*format);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    if (!kind.brand.empty()) av_dict_set(&options, "brand", kind.brand.c_str(), 0);
    const int header = avformat_write_header(format.get(), &options);
    av_dict_free(&options);
    if (header < 0) {
        context.throwIfStopped();
        throwWriteError(output, *format, header);
    }

    const PicturePlaces places = picturePlaces(index.video);
    const PictureClock clock = timePictures(index, reference, places.delay);
    const std::int64_t videoStart = videoReference.startTime;
    std::vector<std::int64_t> soundPositions;  // per sound track, in its time base
    for (const ReferenceSound& sound : reference.sounds()) soundPositions.push_back(sound.stream.firstTimestamp);

    media::PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    std::uint64_t bytesWritten = 0, bytesTotal = 0;
    for (const auto& sample : index.video) bytesTotal += sample.size;
    for (const auto& sample : index.audio) {
        if (sounds[sample.track]) bytesTotal += sample.size;
    }
    for (const auto& sample : index.data) {
        if (data) bytesTotal += sample.size;
    }
    std::uint64_t nextPoll = 0;

    // Times in `timeBase`; the bytes from the input at `offset`, or `silence` bytes of a gap.
    auto writeSample = [&](std::uint64_t offset, std::uint32_t size, AVStream& stream, AVRational timeBase,
                           std::int64_t pts, std::int64_t dts, std::int64_t duration, bool key,
                           std::optional<std::uint8_t> silence = std::nullopt) {
        if (av_new_packet(packet.get(), static_cast<int>(size)) < 0) throw std::bad_alloc();
        if (silence) {
            std::fill_n(packet->data, size, *silence);
        } else if (input.readAt(offset, packet->data, size) != size) {
            throw RepairIoError("Read error in the input file.");
        }
        packet->stream_index = stream.index;
        packet->pts = pts;
        packet->dts = dts;
        packet->duration = duration;
        packet->flags = key ? AV_PKT_FLAG_KEY : 0;
        av_packet_rescale_ts(packet.get(), timeBase, stream.time_base);
        const int result = av_write_frame(format.get(), packet.get());
        av_packet_unref(packet.get());
        if (result < 0) {
            context.throwIfStopped();
            throwWriteError(output, *format, result);
        }
        if (!silence) bytesWritten += size;
        if (bytesWritten >= nextPoll) {
            nextPoll = bytesWritten + (1 << 20);
            context.throwIfStopped();
            progress(static_cast<double>(bytesWritten) / static_cast<double>(std::max<std::uint64_t>(bytesTotal, 1)));
        }
    };

    std::int64_t dataPosition = data ? reference.dataTrack()->firstTimestamp : 0;
    // After damage, sound and data go on where the pictures after it say, never back in time.
    auto resume = [&](std::int64_t& position, std::int64_t slot, AVRational timeBase) {
        if (slot < 0) return;
        position = std::max(position, av_rescale_q(videoStart + clock.soundResumesAt(slot), videoReference.timeBase, timeBase));
    };
    std::size_t nextVideo = 0, nextAudio = 0, nextData = 0;
    for (;;) {
        // The samples in their order in the input.
        const std::uint64_t videoAt = nextVideo < index.video.size() ? index.video[nextVideo].offset : UINT64_MAX;
        const std::uint64_t audioAt = nextAudio < index.audio.size() ? index.audio[nextAudio].offset : UINT64_MAX;
        const std::uint64_t dataAt = nextData < index.data.size() ? index.data[nextData].offset : UINT64_MAX;
        if (videoAt == UINT64_MAX && audioAt == UINT64_MAX && dataAt == UINT64_MAX) break;
        if (videoAt < audioAt && videoAt < dataAt) {
            const VideoSample& sample = index.video[nextVideo];
            const std::int64_t shown = places.presentation[nextVideo];
            writeSample(sample.offset, sample.size, *video, videoReference.timeBase, videoStart + clock.at(shown),
                        videoStart + clock.decodedAt(places.decoding[nextVideo]),
                        clock.at(shown + 1) - clock.at(shown), sample.key);
            ++nextVideo;
        } else if (audioAt < dataAt) {
            const AudioSample& sample = index.audio[nextAudio++];
            AVStream* audio = sounds[sample.track];
            if (!audio) continue;
            const ReferenceSound& sound = reference.sounds()[sample.track];
            const ReferenceStream& soundReference = sound.stream;
            std::int64_t& soundPosition = soundPositions[sample.track];
            const std::int64_t before = soundPosition;
            resume(soundPosition, sample.resumesAtSlot, soundReference.timeBase);
            // PCM's samples in a MOV/MP4 carry no times of their own: a gap holds silence.
            if (sound.kind == AudioKind::Pcm && soundPosition > before) {
                const AVRational perFrame{1, soundReference.parameters->sample_rate};
                std::int64_t frames = av_rescale_q(soundPosition - before, soundReference.timeBase, perFrame);
                for (std::int64_t at = 0; frames > 0; frames -= perFrame.den) {
                    const std::int64_t piece = std::min<std::int64_t>(frames, perFrame.den);  // a second at most
                    const std::int64_t from = before + av_rescale_q(at, perFrame, soundReference.timeBase);
                    writeSample(0, static_cast<std::uint32_t>(piece * sound.pcmFrameBytes), *audio, soundReference.timeBase, from,
                                from, av_rescale_q(piece, perFrame, soundReference.timeBase), true,
                                pcmSilence(soundReference.parameters->codec_id));
                    at += piece;
                }
            }
            const std::int64_t duration =
                sound.kind == AudioKind::Pcm ? av_rescale_q(sample.frames, AVRational{1, soundReference.parameters->sample_rate}, soundReference.timeBase)
                    : soundReference.sampleDuration;
            writeSample(sample.offset, sample.size, *audio, soundReference.timeBase, soundPosition, soundPosition,
                        duration, true);
            soundPosition += duration;
        } else {
            const DataSample& sample = index.data[nextData++];
            if (!data) continue;
            const ReferenceStream& dataReference = *reference.dataTrack();
            resume(dataPosition, sample.resumesAtSlot, dataReference.timeBase);
            writeSample(sample.offset, sample.size, *data, dataReference.timeBase, dataPosition, dataPosition,
                        dataReference.sampleDuration, true);
            dataPosition += dataReference.sampleDuration;
        }
    }
    int finished = av_write_trailer(format.get());
    if (finished >= 0) finished = output.finish();
    if (finished < 0) {
        context.throwIfStopped();
        throwWriteError(output, *format, finished);
    }
    progress(1.0);

    double videoEnd = 0.0;
    if (!index.video.empty()) {
        const std::int64_t last = *std::max_element(places.presentation.begin(), places.presentation.end());
        videoEnd = static_cast<double>(clock.at(last + 1)) * av_q2d(videoReference.timeBase);
    }
    double soundEnd = 0.0;
    for (const ReferenceTrack& track : order) {
        if (track.kind == ReferenceTrack::Kind::Video) {
            written.streams.push_back({"video", avcodec_get_name(videoReference.parameters->codec_id)});
        } else if (track.kind == ReferenceTrack::Kind::Sound && sounds[track.sound]) {
            const ReferenceStream& sound = reference.sounds()[track.sound].stream;
            written.streams.push_back({"audio", avcodec_get_name(sound.parameters->codec_id)});
            soundEnd = std::max(soundEnd, static_cast<double>(soundPositions[track.sound]) * av_q2d(sound.timeBase));
        } else if (track.kind == ReferenceTrack::Kind::Data && data) {
            char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
            written.streams.push_back({"data", av_fourcc_make_string(tag, data->codecpar->codec_tag)});
        }
    }
    if (written.timecode) written.streams.push_back({"data", "tmcd"});  // the muxer adds it last
    written.duration = std::max(videoEnd, soundEnd);
    written.pictureRates = clock.rates(videoReference.timeBase);
    written.rateFromSound = written.pictureRates.size() != 1 ||
                            clock.at(1) != videoReference.sampleDuration;
    return written;
}

}  // namespace zmtr::mp4
