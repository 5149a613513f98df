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
bool muxerKnowsTag(const AVOutputFormat& muxer, const AVCodecParameters& parameters) {
    if (parameters.codec_tag == MKTAG('g', 'p', 'm', 'd')) return true;
    return parameters.codec_tag != 0 && muxer.codec_tag &&
           av_codec_get_id(muxer.codec_tag, parameters.codec_tag) == parameters.codec_id;
}

AVStream& addStream(AVFormatContext& format, const ReferenceStream& reference) {
    AVStream* stream = avformat_new_stream(&format, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, reference.parameters.get()) < 0) throw std::bad_alloc();
    if (stream->codecpar->codec_tag != 0 && !muxerKnowsTag(*format.oformat, *stream->codecpar)) {
        stream->codecpar->codec_tag = 0;  // the muxer picks its own for this codec
    }
    stream->time_base = reference.timeBase;
    stream->avg_frame_rate = reference.frameRate;
    for (const auto& [type, bytes] : reference.sideData) {
        std::uint8_t* data = av_stream_new_side_data(stream, type, bytes.size());
        if (!data) throw std::bad_alloc();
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

WrittenTracks writtenTracks(const ReferenceRecording& reference, const OutputKind& kind) {
    const AVOutputFormat* muxer = av_guess_format(kind.muxer.c_str(), nullptr, nullptr);
    return {reference.soundTracksToldApart(),
            muxer && reference.dataTrack() && muxerKnowsTag(*muxer, *reference.dataTrack()->parameters)};
}

bool samplesKeptAsTheyStand(const ReferenceRecording& reference, const WrittenTracks& tracks) {
    // Codecs whose samples the muxer neither rewrites (start codes into lengths, frames merged)
    // nor reads to describe them (a first frame taken for the set-up, key pictures told by
    // their syntax); timed data it is not asked about.
    const auto untouched = [](const AVCodecParameters& parameters) {
        const bool configurationRecord = parameters.extradata_size > 0 && parameters.extradata[0] == 1;
        switch (parameters.codec_id) {
        case AV_CODEC_ID_H264:
            return configurationRecord && (parameters.codec_tag & 0xffff) != MKTAG('a', 'i', 0, 0);
        case AV_CODEC_ID_HEVC:
            return configurationRecord;
        case AV_CODEC_ID_AAC:
        case AV_CODEC_ID_MPEG4:
        case AV_CODEC_ID_H263:
        case AV_CODEC_ID_MJPEG:
        case AV_CODEC_ID_PRORES:
        case AV_CODEC_ID_PCM_S16LE:
        case AV_CODEC_ID_PCM_S16BE:
        case AV_CODEC_ID_PCM_S24LE:
        case AV_CODEC_ID_PCM_S24BE:
        case AV_CODEC_ID_PCM_S32LE:
        case AV_CODEC_ID_PCM_S32BE:
        case AV_CODEC_ID_PCM_F32LE:
        case AV_CODEC_ID_PCM_F32BE:
        case AV_CODEC_ID_PCM_ALAW:
        case AV_CODEC_ID_PCM_MULAW:
            return true;
        default:
            return false;
        }
    };
    if (tracks.data || !untouched(*reference.video().parameters)) return false;
    if (!tracks.sound) return true;
    return std::all_of(reference.sounds().begin(), reference.sounds().end(),
                       [&](const ReferenceSound& sound) { return untouched(*sound.stream.parameters); });
}

std::uint64_t indexRoomFor(const ReferenceRecording& reference, std::uint64_t samples) {
    // A sample costs the muxer at most a size, a duration, a composition offset, a sync entry,
    // a chunk of its own (offset and sample-to-chunk entry) and a group entry: 53 bytes.
    constexpr std::uint64_t kPerSample = 64;
    constexpr std::uint64_t kPerTrack = 4096;
    constexpr std::uint64_t kMovie = 16 << 10;
    std::uint64_t room = kMovie + samples * kPerSample;
    const auto track = [&](const ReferenceStream& stream) {
        room += kPerTrack + static_cast<std::uint64_t>(stream.parameters->extradata_size);
        for (const auto& [type, bytes] : stream.sideData) room += bytes.size();
    };
    track(reference.video());
    for (const ReferenceSound& sound : reference.sounds()) track(sound.stream);
    if (reference.dataTrack()) track(*reference.dataTrack());
    if (reference.timecode()) room += kPerTrack;
    return room;
}

namespace {

// The muxer's streams for the rebuilt file, in the reference's track order.
struct MuxerStreams {
    AVStream* video = nullptr;
    AVStream* data = nullptr;
    std::vector<AVStream*> sounds;  // per sound track; null where none is written
    bool timecode = false;          // a timecode track is written
};

MuxerStreams addStreams(AVFormatContext& format, const SampleIndex& index, const ReferenceRecording& reference,
                        const std::vector<ReferenceTrack>& order, const WrittenTracks& tracks) {
    // A sound track only when sound of it was found.
    std::vector<bool> soundFound(reference.sounds().size(), false);
    if (tracks.sound) {
        for (const AudioSample& sample : index.audio) soundFound[sample.track] = true;
    }
    MuxerStreams streams;
    streams.sounds.assign(reference.sounds().size(), nullptr);
    for (const ReferenceTrack& track : order) {
        if (track.kind == ReferenceTrack::Kind::Video) {
            streams.video = &addStream(format, reference.video());
        } else if (track.kind == ReferenceTrack::Kind::Sound && soundFound[track.sound]) {
            streams.sounds[track.sound] = &addStream(format, reference.sounds()[track.sound].stream);
        } else if (track.kind == ReferenceTrack::Kind::Data && !index.data.empty() && tracks.data) {
            streams.data = &addStream(format, *reference.dataTrack());
        }
    }
    streams.timecode = index.timecodeFrame && reference.timecode() && streams.video &&
                       tagTimecode(*streams.video, *reference.timecode(), *index.timecodeFrame);
    return streams;
}

// No second pass: the index goes once into room left for it at the front.
struct MuxerOptions {
    AVDictionary* entries = nullptr;
    MuxerOptions(const OutputKind& kind, std::uint64_t indexRoom) {
        if (indexRoom > 0) av_dict_set_int(&entries, "moov_size", static_cast<std::int64_t>(indexRoom), 0);
        if (!kind.brand.empty()) av_dict_set(&entries, "brand", kind.brand.c_str(), 0);
    }
    ~MuxerOptions() { av_dict_free(&entries); }
    MuxerOptions(const MuxerOptions&) = delete;
    MuxerOptions& operator=(const MuxerOptions&) = delete;
};

OutputContextPtr makeMuxer(const OutputKind& kind, const char* url) {
    AVFormatContext* allocated = nullptr;
    if (avformat_alloc_output_context2(&allocated, nullptr, kind.muxer.c_str(), url) < 0) throw std::bad_alloc();
    return OutputContextPtr(allocated);
}

// Bytes the muxer writes before the first sample (the file type, the media data's header, a
// timecode sample), found by having it write them into memory.
std::uint64_t bytesBeforeSamples(const OutputKind& kind, const SampleIndex& index, const ReferenceRecording& reference,
                                 const std::vector<ReferenceTrack>& order, const WrittenTracks& tracks) {
    OutputContextPtr format = makeMuxer(kind, nullptr);
    addStreams(*format, index, reference, order, tracks);
    if (avio_open_dyn_buf(&format->pb) < 0) throw std::bad_alloc();
    MuxerOptions options(kind, 0);
    const int header = avformat_write_header(format.get(), &options.entries);
    const std::int64_t size = avio_tell(format->pb);
    std::uint8_t* bytes = nullptr;
    avio_close_dyn_buf(format->pb, &bytes);
    av_free(bytes);
    format->pb = nullptr;
    return header < 0 ? UINT64_MAX : static_cast<std::uint64_t>(size);
}

// The muxer did not lay the samples out where they were copied, or its index did not fit the
// room before them: the file is written anew, samples and all, through the muxer.
struct CopiedLayoutMissed {};

WrittenFile writeWithMuxer(InputFile& input, const SampleIndex& index, const ReferenceRecording& reference,
                           const OutputKind& kind, TempOutput& file, const RepairContext& context,
                           const std::function<void(double)>& progress, const std::optional<CopiedSamples>& copied,
                           std::uint64_t indexRoom) {
    const std::vector<ReferenceTrack> order = tracksInOrder(reference);
    const WrittenTracks tracks = writtenTracks(reference, kind);
    std::optional<MuxerOutput::Region> kept;
    if (copied) {
        const std::uint64_t before = bytesBeforeSamples(kind, index, reference, order, tracks);
        // The muxer leaves its room right after the file type: the rest of what comes before
        // the samples follows it.
        if (before == UINT64_MAX || copied->start < before + 8) throw CopiedLayoutMissed{};
        indexRoom = copied->start - before;
        kept = MuxerOutput::Region{copied->start, copied->end};
    }
    MuxerOutput output(file, context, kept);
    OutputContextPtr format = makeMuxer(kind, output.url().c_str());
    const MuxerStreams streams = addStreams(*format, index, reference, order, tracks);
    AVStream* const video = streams.video;
    AVStream* const data = streams.data;
    const std::vector<AVStream*>& sounds = streams.sounds;
    const ReferenceStream& videoReference = reference.video();

    WrittenFile written;
    written.data = data != nullptr;
    written.timecode = streams.timecode;

    output.attach(*format);
    format->pb->direct = 1;  // samples go from their packet to the file, not through a buffer
    MuxerOptions options(kind, indexRoom);
    const int header = avformat_write_header(format.get(), &options.entries);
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
    std::uint64_t bytesWritten = 0, bytesTotal = 0, largest = 0;
    const auto count = [&](std::uint32_t size) {
        bytesTotal += size;
        largest = std::max<std::uint64_t>(largest, size);
    };
    for (const auto& sample : index.video) count(sample.size);
    for (const auto& sample : index.audio) {
        if (sounds[sample.track]) count(sample.size);
    }
    for (const auto& sample : index.data) {
        if (data) count(sample.size);
    }
    // Copied samples are already in the file: the muxer gets stand-ins of their size, and what
    // it writes of them goes nowhere. The check before "mended" decodes a few key pictures: their
    // own bytes are read for it.
    std::vector<std::uint8_t> standIn(copied ? static_cast<std::size_t>(largest) + AV_INPUT_BUFFER_PADDING_SIZE : 0);
    std::uint64_t nextPoll = 0;

    // Times in `timeBase`; the bytes from the input at `offset`, or `silence` bytes of a gap.
    auto writeSample = [&](std::uint64_t offset, std::uint32_t size, AVStream& stream, AVRational timeBase,
                           std::int64_t pts, std::int64_t dts, std::int64_t duration, bool key,
                           std::optional<std::uint8_t> silence = std::nullopt) {
        if (copied && silence) throw CopiedLayoutMissed{};  // the copy has no room for it
        PacketTally::RealBytes realBytes;
        if (copied) {
            packet->data = standIn.data();
            packet->size = static_cast<int>(size);
            if (key && &stream == video) {
                realBytes = [&input, offset](std::span<std::uint8_t> into) {
                    if (input.readAt(offset, into.data(), into.size()) != into.size()) throw RepairIoError("Read error in the input file.");
                };
            }
        } else {
            if (av_new_packet(packet.get(), static_cast<int>(size)) < 0) throw std::bad_alloc();
            if (silence) {
                std::fill_n(packet->data, size, *silence);
            } else if (input.readAt(offset, packet->data, size) != size) {
                throw RepairIoError("Read error in the input file.");
            }
        }
        packet->stream_index = stream.index;
        packet->pts = pts;
        packet->dts = dts;
        packet->duration = duration;
        packet->flags = key ? AV_PKT_FLAG_KEY : 0;
        av_packet_rescale_ts(packet.get(), timeBase, stream.time_base);
        const std::int64_t position = avio_tell(format->pb);
        const int result = av_write_frame(format.get(), packet.get());
        if (result >= 0) written.packets.add(*format, *packet, bytesWritten >= bytesTotal / 2, position, std::move(realBytes));
        av_packet_unref(packet.get());
        if (result < 0) {
            context.throwIfStopped();
            throwWriteError(output, *format, result);
        }
        if (!silence) bytesWritten += size;
        if (copied && static_cast<std::uint64_t>(avio_tell(format->pb)) != copied->start + bytesWritten) {
            throw CopiedLayoutMissed{};
        }
        if (bytesWritten >= nextPoll) {
            nextPoll = bytesWritten + (1 << 20);
            context.throwIfStopped();
            progress(static_cast<double>(bytesWritten) / static_cast<double>(std::max<std::uint64_t>(bytesTotal, 1)));
        }
    };

    std::int64_t dataPosition = data ? reference.dataTrack()->firstTimestamp : 0;
    // The file's own index times the pictures where it gives every one its times.
    const bool ownTimes = !index.tableTimes.empty();
    // After damage, sound and data go on where the pictures after it say, never back in time.
    auto resume = [&](std::int64_t& position, std::int64_t slot, AVRational timeBase) {
        if (slot < 0) return;
        std::int64_t at = videoStart + clock.soundResumesAt(slot);
        if (ownTimes) {
            const auto next = std::lower_bound(index.video.begin(), index.video.end(), slot,
                                               [](const VideoSample& sample, std::int64_t place) { return sample.slot < place; });
            if (next == index.video.end()) return;
            at = index.tableTimes[static_cast<std::size_t>(next - index.video.begin())].decoding;
        }
        position = std::max(position, av_rescale_q(at, videoReference.timeBase, timeBase));
    };
    // The samples in their order in the input.
    SamplesInFileOrder samples;
    for (auto place = samples.next(index); place.kind != SamplesInFileOrder::Kind::End; place = samples.next(index)) {
        samples.pass(place);
        if (place.kind == SamplesInFileOrder::Kind::Video) {
            const VideoSample& sample = index.video[place.number];
            const std::int64_t shown = places.presentation[place.number];
            if (ownTimes) {
                const TableTime& time = index.tableTimes[place.number];
                writeSample(sample.offset, sample.size, *video, videoReference.timeBase, time.presentation, time.decoding,
                            time.duration, sample.key);
            } else {
                writeSample(sample.offset, sample.size, *video, videoReference.timeBase, videoStart + clock.at(shown),
                            videoStart + clock.decodedAt(places.decoding[place.number]),
                            clock.at(shown + 1) - clock.at(shown), sample.key);
            }
        } else if (place.kind == SamplesInFileOrder::Kind::Audio) {
            const AudioSample& sample = index.audio[place.number];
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
                : sample.duration > 0        ? sample.duration
                                             : soundReference.sampleDuration;
            if (sound.kind != AudioKind::Pcm) soundPosition += std::int64_t{sample.framesLostBefore} * duration;
            writeSample(sample.offset, sample.size, *audio, soundReference.timeBase, soundPosition, soundPosition,
                        duration, true);
            soundPosition += duration;
        } else {
            const DataSample& sample = index.data[place.number];
            if (!data) continue;
            const ReferenceStream& dataReference = *reference.dataTrack();
            resume(dataPosition, sample.resumesAtSlot, dataReference.timeBase);
            writeSample(sample.offset, sample.size, *data, dataReference.timeBase, dataPosition, dataPosition,
                        dataReference.sampleDuration, true);
            dataPosition += dataReference.sampleDuration;
        }
    }
    if (copied && bytesWritten != copied->end - copied->start) throw CopiedLayoutMissed{};
    written.packets.readKeyPictures();
    int finished = av_write_trailer(format.get());
    if (finished >= 0) finished = output.finish();
    if (finished < 0) {
        context.throwIfStopped();
        if (finished == AVERROR(EINVAL)) throw CopiedLayoutMissed{};  // the index outgrew its room
        throwWriteError(output, *format, finished);
    }
    progress(1.0);

    double videoEnd = 0.0;
    if (ownTimes) {
        for (const TableTime& time : index.tableTimes) {
            videoEnd = std::max(videoEnd, static_cast<double>(time.presentation + time.duration) * av_q2d(videoReference.timeBase));
        }
    } else if (!index.video.empty()) {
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
    if (!ownTimes) {
        written.pictureRates = clock.rates(videoReference.timeBase);
        written.rateFromSound = written.pictureRates.size() != 1 || clock.at(1) != videoReference.sampleDuration;
    }
    return written;
}

}  // namespace

WrittenFile writeRebuiltFile(InputFile& input, const SampleIndex& index, const ReferenceRecording& reference,
                             const OutputKind& kind, TempOutput& output,
                             const RepairContext& context, const std::function<void(double)>& progress,
                             const std::optional<CopiedSamples>& copied, const std::function<void()>& dropCopy) {
    if (copied) {
        try {
            return writeWithMuxer(input, index, reference, kind, output, context, progress, copied, 0);
        } catch (const CopiedLayoutMissed&) {
            if (dropCopy) dropCopy();  // written anew below
        }
    }
    const std::uint64_t samples = index.video.size() + index.audio.size() + index.data.size();
    std::uint64_t room = indexRoomFor(reference, samples);
    // The room is a bound the index stays under; should it not, four times as much.
    try {
        return writeWithMuxer(input, index, reference, kind, output, context, progress, std::nullopt, room);
    } catch (const CopiedLayoutMissed&) {
        room *= 4;
    }
    try {
        return writeWithMuxer(input, index, reference, kind, output, context, progress, std::nullopt, room);
    } catch (const CopiedLayoutMissed&) {
        output.fail("the index does not fit the room left for it");
    }
}

}  // namespace zmtr::mp4
