/*
 * Draws from a healthy recording what a rebuild needs: codec set-ups, timing, the role of each
 * track and the way samples are laid out in the file. The constructor checks the boxes, opens the
 * file with libavformat, picks the video and sorts the other streams into timecode, sound and
 * other data. Only then does measureInterleaving walk the demuxer's index, because it writes its
 * results through pointers into the finished video and sound members. takeDataTrack comes after
 * it, since it needs the measured runs. A reference that cannot serve ends the construction with
 * Unrecoverable.
 */
#include "ReferenceRecording.h"

#include "BigEndian.h"
#include "RepairTypes.h"
#include "Boxes.h"
#include "PictureSyntax.h"
#include "SoundInterleave.h"
#include "SyncFrames.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace zmtr::mp4 {
namespace {

namespace reason = repairprotocol::reason;

// Sizes of other streams' runs tried one by one where neither a picture nor sound starts.
constexpr std::size_t kOtherRunSizesKept = 32;
// Sound tracks are told apart when the interleaving names this share of the reference's samples rightly.
constexpr double kSoundTracksNamed = 0.99;

// One index entry with its stream attached, so that the entries of all streams can be sorted into
// a single list by file position.
struct IndexedSample {
    std::int64_t position;
    int size;
    int stream;
    double seconds;  // decoding time
};

// The value seen most often (the smallest of equals); `none` when nothing was seen.
template <typename Value>
Value commonest(const std::map<Value, int>& seen, Value none) {
    // The map is walked from the smallest key and only a higher count replaces the best, so ties
    // go to the smaller value: 1023 and 1024 seen five times each give 1023.
    Value best = none;
    int bestCount = 0;
    for (const auto& [value, count] : seen) {
        if (count > bestCount) {
            best = value;
            bestCount = count;
        }
    }
    return best;
}

// The usual distance between neighbouring index timestamps, in the stream's time base: 0, 1001,
// 2002, 3004 gives 1001. Steps that are zero or negative are not counted. The result is 0 when no
// step is left, as with a single sample, and callers take that as no usable duration.
std::int64_t commonestStep(AVStream& stream) {
    std::map<std::int64_t, int> steps;
    const int count = avformat_index_get_entries_count(&stream);
    for (int i = 1; i < count; ++i) {
        const std::int64_t step = avformat_index_get_entry(&stream, i)->timestamp -
                                  avformat_index_get_entry(&stream, i - 1)->timestamp;
        if (step > 0) ++steps[step];
    }
    return commonest<std::int64_t>(steps, 0);
}

}  // namespace

// Gathers the set-up of one stream into a value that must outlive the format context, which is
// closed when the constructor returns.
ReferenceStream ReferenceRecording::describe(AVStream& stream) {
    ReferenceStream described;
    described.parameters = media::CopyOf(*stream.codecpar);
    if (!described.parameters) throw std::bad_alloc();
    described.timeBase = stream.time_base;
    described.frameRate = stream.avg_frame_rate;
    described.sampleDuration = commonestStep(stream);
    if (avformat_index_get_entries_count(&stream) > 0) {
        described.firstTimestamp = avformat_index_get_entry(&stream, 0)->timestamp;
    }
    // Without a start time from the demuxer, the first index timestamp is used, so this field does
    // not carry the AV_NOPTS_VALUE marker on.
    described.startTime = stream.start_time == AV_NOPTS_VALUE ? described.firstTimestamp : stream.start_time;
    for (int i = 0; i < stream.nb_side_data; ++i) {
        const AVPacketSideData& data = stream.side_data[i];
        // The bytes are copied because the stream owns the originals.
        described.sideData.emplace_back(data.type, std::vector<std::uint8_t>(data.data, data.data + data.size));
    }
    if (const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0)) {
        described.language = language->value;
    }
    return described;
}

namespace {

// A stream whose interleaving is measured, and for a sound track, its place in the sounds.
struct Measured {
    // These pointers do not own anything; they lead into the recording's own members, which must
    // not move while the measuring runs. A null `sound` marks the picture stream.
    ReferenceStream* stream = nullptr;
    ReferenceSound* sound = nullptr;
    std::size_t soundPlace = 0;
};

// Units of a sound sample as the scan counts them (AAC frames, PCM bytes) and its seconds.
std::pair<std::uint64_t, double> soundUnits(const ReferenceSound& sound, const IndexedSample& sample) {
    // A compressed sample counts as one unit and is given the track's usual duration: a step of
    // 1024 in a time base of 1/48000 is about 21.3 ms. PCM is counted in bytes, and its seconds
    // follow from the sample frames those bytes hold.
    if (sound.kind != AudioKind::Pcm) {
        return {1, static_cast<double>(sound.stream.sampleDuration) * av_q2d(sound.stream.timeBase)};
    }
    const auto frames = static_cast<double>(sound.pcmSamplesIn(static_cast<std::uint64_t>(sample.size)));
    return {static_cast<std::uint64_t>(sample.size), frames / sound.stream.parameters->sample_rate};
}

struct Interleaving {
    double named = 1.0;  // share of the sound samples whose track SoundInterleave names rightly
    SoundLead lead;
    std::set<int> longerRuns;  // streams with runs of more than one sample
    std::uint64_t soundStretch = 0;  // bytes of the longest stretch of sound, all tracks together
};

// Sample sizes, the longest run and the usual run of each measured stream's samples, from the
// index the demuxer read. Other streams' run sizes are gathered in `otherRuns`.
Interleaving measureInterleaving(AVFormatContext& format, const std::map<int, Measured>& measured,
                           std::set<std::uint64_t>& otherRuns) {
    // Works in three passes: collect all index entries, walk them in file order to measure runs,
    // then walk them again to test the interleaving. The last pass needs the run lengths found by
    // the second.
    Interleaving found;
    std::vector<IndexedSample> samples;
    for (unsigned int index = 0; index < format.nb_streams; ++index) {
        AVStream& stream = *format.streams[index];
        const auto described = measured.find(static_cast<int>(index));
        const int count = avformat_index_get_entries_count(&stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry& entry = *avformat_index_get_entry(&stream, i);
            // Samples of unmeasured streams are collected too, because they break up the runs of
            // the others. Seconds make the times of streams with different time bases comparable.
            samples.push_back({entry.pos, entry.size, static_cast<int>(index),
                               static_cast<double>(entry.timestamp) * av_q2d(stream.time_base)});
            if (described != measured.end()) {
                described->second.stream->largestSample =
                    std::max(described->second.stream->largestSample, static_cast<std::uint32_t>(entry.size));
            }
        }
    }
    // Runs and interleaving are matters of position in the file, while the entries were gathered
    // stream by stream.
    std::sort(samples.begin(), samples.end(),
              [](const IndexedSample& a, const IndexedSample& b) { return a.position < b.position; });
    std::vector<SoundInterleave::Track> clocks;
    for (const auto& [index, stream] : measured) {
        if (!stream.sound) continue;
        // Clocks are stored by place among the sounds, not by stream number, so the list grows to
        // whatever place comes up.
        if (clocks.size() <= stream.soundPlace) clocks.resize(stream.soundPlace + 1);
        clocks[stream.soundPlace].start = static_cast<double>(stream.stream->firstTimestamp) * av_q2d(stream.stream->timeBase);
    }
    std::map<int, std::map<std::uint64_t, int>> runUnits;
    std::uint64_t run = 0, units = 0;
    std::map<int, double> lastRunStart;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A run goes on only when the same stream follows without a gap: after 50 bytes at 100, a
        // sample at 150 continues the run and one at 160 starts another.
        const bool continues = i > 0 && samples[i - 1].stream == samples[i].stream &&
                               samples[i - 1].position + samples[i - 1].size == samples[i].position;
        if (continues) found.longerRuns.insert(samples[i].stream);
        const auto described = measured.find(samples[i].stream);
        const Measured* stream = described == measured.end() ? nullptr : &described->second;
        run = (continues ? run : 0) + static_cast<std::uint64_t>(samples[i].size);
        // The count is left alone while other streams pass and starts over with the first sample
        // of the next sound run.
        if (stream && stream->sound) units = (continues ? units : 0) + soundUnits(*stream->sound, samples[i]).first;
        if (!continues && stream) {
            const auto last = lastRunStart.find(samples[i].stream);
            if (last != lastRunStart.end()) {
                // Keeps the widest gap in decoding time between the starts of two successive runs
                // of this stream.
                stream->stream->runSpacing = std::max(stream->stream->runSpacing, samples[i].seconds - last->second);
            }
            lastRunStart[samples[i].stream] = samples[i].seconds;
        }
        // The same test as for `continues`, looking ahead; the last sample of the file closes its
        // run.
        const bool runEnds = i + 1 == samples.size() || samples[i + 1].stream != samples[i].stream ||
                             samples[i].position + samples[i].size != samples[i + 1].position;
        if (stream) {
            // The run only grows while it lasts, so taking the maximum at every sample also covers
            // the finished run. For unmeasured streams the size is recorded at the end, or partial
            // sizes would get into the set.
            stream->stream->largestRun = std::max(stream->stream->largestRun, run);
            if (runEnds && stream->sound) ++runUnits[samples[i].stream][units];
        } else if (runEnds) {
            otherRuns.insert(run);
        }
    }
    for (const auto& [index, stream] : measured) {
        if (!stream.sound) continue;
        // Runs of 2, 2 and 3 units give 2, so an odd short run at the end does not matter. A track
        // without samples gets 1.
        stream.sound->runLength = commonest<std::uint64_t>(runUnits[index], 1);
        clocks[stream.soundPlace].runLength = stream.sound->runLength;
    }
    // Replays the sound in file order: which track the interleaving names for each sample, and
    // how far the first track's sound before each run of pictures reaches past its first picture.
    SoundInterleave interleave(clocks);
    std::size_t soundSamples = 0, named = 0;
    // Empty until the first sound track has had a sample; before that no lead can be measured.
    std::optional<double> firstSoundEnd;
    bool afterSound = false;
    std::uint64_t stretch = 0;
    std::int64_t stretchEnd = -1;
    for (const IndexedSample& sample : samples) {
        const auto described = measured.find(sample.stream);
        const bool sound = described != measured.end() && described->second.sound;
        if (sound) {
            // Adjoining samples add up whichever sound track they belong to. The end of -1 set by
            // other samples matches no position, so the next sound starts a new stretch.
            stretch = (sample.position == stretchEnd ? stretch : 0) + static_cast<std::uint64_t>(sample.size);
            stretchEnd = sample.position + sample.size;
            found.soundStretch = std::max(found.soundStretch, stretch);
        } else {
            stretchEnd = -1;
        }
        if (described == measured.end()) {
            // `afterSound` is left as it is, so a picture that follows sound with other data in
            // between still counts as the first one after the sound.
            interleave.interrupted();
            continue;
        }
        const Measured& stream = described->second;
        if (!stream.sound) {
            interleave.interrupted();
            // Only the first picture after sound is measured. Sound that ends at 1.20 s before a
            // picture decoded at 1.00 s gives a lead of 0.20; sound that ends earlier than the
            // picture gives a negative one.
            if (afterSound && firstSoundEnd) {
                const double lead = *firstSoundEnd - sample.seconds;
                // The first lead sets both bounds; `known` must be raised after them, or the
                // initial values would take part in the comparison.
                found.lead.least = found.lead.known ? std::min(found.lead.least, lead) : lead;
                found.lead.most = found.lead.known ? std::max(found.lead.most, lead) : lead;
                found.lead.known = true;
            }
            afterSound = false;
            continue;
        }
        const auto [sampleUnits, seconds] = soundUnits(*stream.sound, sample);
        ++soundSamples;
        // The guess is asked for before the true track is reported, otherwise it would be no test.
        // Reporting the true track keeps the replay in step with the file even after a wrong
        // guess.
        if (interleave.next() == stream.soundPlace) ++named;
        interleave.took(stream.soundPlace, sampleUnits, seconds);
        if (stream.soundPlace == 0) firstSoundEnd = sample.seconds + seconds;
        afterSound = true;
    }
    // 990 of 1000 samples named rightly give 0.99, which just meets kSoundTracksNamed. Without
    // sound the share stays at 1.
    if (soundSamples > 0) found.named = static_cast<double>(named) / static_cast<double>(soundSamples);
    return found;
}

// Relies on libavcodec numbering its PCM codecs in one block that ends where the ADPCM codecs
// begin.
bool isPcm(AVCodecID codec) { return codec >= AV_CODEC_ID_PCM_S16LE && codec < AV_CODEC_ID_ADPCM_IMA_QT; }

// A track gets a kind only when the values needed to work with it are there, such as the extradata
// for AAC or a channel count for PCM. QuickTime's IMA ADPCM goes with PCM because its blocks have
// a fixed size. A track that meets none of the conditions is Other.
AudioKind soundKindOf(const ReferenceStream& sound) {
    const AVCodecParameters& audio = *sound.parameters;
    if (audio.codec_id == AV_CODEC_ID_AAC && audio.extradata_size > 0 && sound.sampleDuration > 0) return AudioKind::Aac;
    if (audio.ch_layout.nb_channels > 0 &&
        ((isPcm(audio.codec_id) && av_get_bits_per_sample(audio.codec_id) > 0) || audio.codec_id == AV_CODEC_ID_ADPCM_IMA_QT)) {
        return AudioKind::Pcm;
    }
    if (hasSyncFrames(audio.codec_id) && audio.sample_rate > 0 && audio.ch_layout.nb_channels > 0 && sound.sampleDuration > 0) {
        return AudioKind::SyncFrames;
    }
    return AudioKind::Other;
}

// "data (tmcd)", "subtitle (mov_text)", "audio (mp3)": what a track left out was.
std::string trackDescription(const AVStream& stream) {
    const char* type = av_get_media_type_string(stream.codecpar->codec_type);
    std::string codec = stream.codecpar->codec_id != AV_CODEC_ID_NONE ? avcodec_get_name(stream.codecpar->codec_id) : "";
    // These names say nothing about the content, so the track's four-character tag is shown
    // instead.
    if (codec.empty() || codec == "none" || codec == "bin_data") {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        codec = av_fourcc_make_string(tag, stream.codecpar->codec_tag);
    }
    return std::string(type ? type : "unknown") + " (" + codec + ")";
}

// The timecode track `stream` describes, when its one sample is the first in the media data.
std::optional<ReferenceTimecode> timecodeAtDataStart(AVFormatContext& format, AVStream& stream) {
    const AVCodecParameters& parameters = *stream.codecpar;
    // The sample description: reserved, flags, time scale, frame duration, frames a second; the
    // sample a 32-bit frame number.
    constexpr int kDescriptionSize = 17;
    // The size check comes before any read of the description: four 4-byte fields and one byte
    // make 17, and the reads below end at byte 16.
    if (parameters.codec_type != AVMEDIA_TYPE_DATA || parameters.codec_tag != MKTAG('t', 'm', 'c', 'd') ||
        parameters.extradata_size < kDescriptionSize || avformat_index_get_entries_count(&stream) != 1) {
        return std::nullopt;
    }
    const std::uint8_t* description = parameters.extradata;
    const auto word = [&](int at) { return static_cast<std::uint32_t>(bigEndian(description + at, 4)); };
    const std::uint32_t timeScale = word(8), frameDuration = word(12);
    const AVIndexEntry& sample = *avformat_index_get_entry(&stream, 0);
    // Both numbers go into the int fields of a rational, which sets the upper limit, and a zero
    // would leave no usable rate. A scale of 30000 with a duration of 1001 gives 29.97 frames a
    // second.
    if (timeScale == 0 || frameDuration == 0 || timeScale > INT32_MAX || frameDuration > INT32_MAX || sample.size != 4) {
        return std::nullopt;
    }
    for (unsigned int index = 0; index < format.nb_streams; ++index) {
        AVStream& other = *format.streams[index];
        // The timecode stream is compared with itself too, which does no harm, as its position is
        // not below its own.
        if (avformat_index_get_entries_count(&other) > 0 && avformat_index_get_entry(&other, 0)->pos < sample.pos) {
            return std::nullopt;
        }
    }
    ReferenceTimecode timecode;
    timecode.rate = {static_cast<int>(timeScale), static_cast<int>(frameDuration)};
    timecode.dropFrame = (word(4) & 1) != 0;
    return timecode;
}

}  // namespace

ReferenceRecording::ReferenceRecording(const std::filesystem::path& path, const AVIOInterruptCB& interrupt) : path_(path) {
    const std::string name = path.filename().string();
    {
        // The boxes are checked before libavformat sees the file, and the block closes this handle
        // first.
        InputFile file(path);
        const auto type = readFileType(file);
        if (!type || !hasUsableMovie(file, topLevelBoxes(file))) {
            throw Unrecoverable(reason::kBadReference, "The reference " + name + " is not a healthy MP4/MOV recording.");
        }
        majorBrand_ = type->majorBrand;
    }
    // As a file: URL, so a name with a colon is never taken for another protocol.
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) throw std::bad_alloc();
    // The context is allocated by hand so that the callback is in place before opening, which can
    // then be interrupted as well.
    opened->interrupt_callback = interrupt;
    // On failure libavformat frees the context itself, so the owning pointer takes it over only
    // after success.
    if (avformat_open_input(&opened, ("file:" + path.string()).c_str(), nullptr, nullptr) < 0) {
        throw Unrecoverable(reason::kBadReference, "The reference " + name + " cannot be read.");
    }
    media::FormatContextPtr format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        throw Unrecoverable(reason::kBadReference, "The reference " + name + " cannot be read.");
    }
    const int videoIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) throw Unrecoverable(reason::kBadReference, "The reference " + name + " has no video.");
    const AVCodecID videoCodec = format->streams[videoIndex]->codecpar->codec_id;
    hasNalUnits_ = videoCodec == AV_CODEC_ID_H264 || videoCodec == AV_CODEC_ID_HEVC;
    // Codecs without NAL units are accepted only when a picture syntax can be made for them; the
    // one made here serves as a test and is dropped.
    if (!hasNalUnits_ && !makePictureSyntax(*format->streams[videoIndex]->codecpar, 0)) {
        throw Unrecoverable(reason::kUnsupportedCodec, "The reference " + name + " holds " + avcodec_get_name(videoCodec) +
                            " video, whose pictures cannot be told apart in data without an index; the index "
                            "can be rebuilt for " + std::string(kVideoCodecsRebuilt) + ".");
    }
    // Any codec but HEVC is stored as H264. For one without NAL units the value has no meaning,
    // and makeSyntax returns before reading it.
    videoCodec_ = videoCodec == AV_CODEC_ID_HEVC ? VideoCodec::Hevc : VideoCodec::H264;
    video_ = describe(*format->streams[videoIndex]);
    int nalLengthSize = 0;
    // The syntax is built only to see that the codec set-up can be parsed. A duration of 0 means
    // the index gave no usual frame step.
    if ((hasNalUnits_ && !makeSyntax(nalLengthSize)) || video_.sampleDuration <= 0) {
        throw Unrecoverable(reason::kBadReference, "The reference " + name + " has a video set-up that cannot be read.");
    }
    // Sound tracks of the first one's kind are rebuilt; the rest are stepped over as other data.
    AudioKind soundKind = AudioKind::None;
    std::vector<int> soundIndexes, otherIndexes;
    // Every stream adds exactly one entry to `tracks_`, so an entry's place there equals its
    // stream number.
    for (unsigned int index = 0; index < format->nb_streams; ++index) {
        AVStream& stream = *format->streams[index];
        const int place = static_cast<int>(index);
        if (place == videoIndex) {
            tracks_.push_back({ReferenceTrack::Kind::Video, 0, {}});
            continue;
        }
        // Once a timecode track is found the test is skipped, and a further one is handled as
        // other data.
        if (!timecode_) {
            timecode_ = timecodeAtDataStart(*format, stream);
            if (timecode_) {
                tracks_.push_back({ReferenceTrack::Kind::Timecode, 0, {}});
                continue;
            }
        }
        ReferenceSound sound;
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            sound = soundFrom(describe(stream));
            if (soundKind == AudioKind::None) soundKind = sound.kind;
        }
        // With AAC, AAC and PCM tracks the first two are rebuilt and the third is stepped over. Of
        // the kind Other only the first track is taken. A stream that is not audio keeps the kind
        // None and fails the first condition.
        const bool rebuilt = sound.kind != AudioKind::None && sound.kind == soundKind &&
                             (sound.kind != AudioKind::Other || sounds_.empty());
        if (!rebuilt) {
            tracks_.push_back({ReferenceTrack::Kind::Other, 0, trackDescription(stream)});
            otherIndexes.push_back(place);
            continue;
        }
        // The size is read before the sound is added, so it is the place this sound is about to
        // get.
        tracks_.push_back({ReferenceTrack::Kind::Sound, sounds_.size(), {}});
        soundIndexes.push_back(place);
        sounds_.push_back(std::move(sound));
    }
    std::map<int, Measured> measured{{videoIndex, {&video_, nullptr, 0}}};
    // The pointers are taken only now that `sounds_` is complete, since growing the vector could
    // move its elements.
    for (std::size_t place = 0; place < sounds_.size(); ++place) {
        measured[soundIndexes[place]] = {&sounds_[place].stream, &sounds_[place], place};
    }
    std::set<std::uint64_t> otherRuns;
    const Interleaving interleaving = measureInterleaving(*format, measured, otherRuns);
    // With fewer than two tracks there is nothing to tell apart, whatever share was measured.
    soundTracksToldApart_ = sounds_.size() < 2 || interleaving.named >= kSoundTracksNamed;
    soundLead_ = interleaving.lead;
    largestSoundStretch_ = interleaving.soundStretch;
    if (otherIndexes.size() == 1) takeDataTrack(*format->streams[otherIndexes.front()], interleaving.longerRuns);
    if (!otherRuns.empty()) largestOtherRun_ = *otherRuns.rbegin();
    // The set is in ascending order, so the smallest 32 sizes are kept: of 40 different ones, the
    // 8 largest are left out, though `largestOtherRun_` still covers them.
    for (const std::uint64_t size : otherRuns) {
        if (otherRunSizes_.size() == kOtherRunSizesKept) break;
        otherRunSizes_.push_back(size);
    }
}

void ReferenceRecording::takeDataTrack(AVStream& stream, const std::set<int>& longerRuns) {
    // Its samples are the runs the scan steps over: so only when no other track's are among them,
    // each run is one sample, and unframed sound, which runs up to the next picture, cannot swallow them.
    const AudioKind sound = audioKind();
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_DATA || stream.codecpar->codec_tag == 0 ||
        longerRuns.contains(stream.index) || (sound != AudioKind::None && sound != AudioKind::Aac && sound != AudioKind::SyncFrames)) {
        return;
    }
    ReferenceStream data = describe(stream);
    // A track with fewer than two samples has no step between timestamps and so stays among the
    // other data.
    if (data.sampleDuration <= 0) return;
    // The caller comes here only with a single track left over, so one entry changes its kind. It
    // keeps its description.
    for (ReferenceTrack& track : tracks_) {
        if (track.kind == ReferenceTrack::Kind::Other) track = {ReferenceTrack::Kind::Data, 0, track.description};
    }
    data_ = std::move(data);
}

ReferenceSound ReferenceRecording::soundFrom(ReferenceStream stream) {
    ReferenceSound sound;
    sound.kind = soundKindOf(stream);
    if (sound.kind == AudioKind::Pcm) {
        const AVCodecParameters& parameters = *stream.parameters;
        if (parameters.codec_id == AV_CODEC_ID_ADPCM_IMA_QT) {
            // A block a channel: a two-byte header, then 64 samples of four bits.
            constexpr int kBlockBytes = 34, kBlockSamples = 64;
            // Stereo gives 2 x 34 = 68 bytes for 64 samples a channel, the smallest piece that can
            // be decoded by itself.
            sound.pcmFrameBytes = parameters.ch_layout.nb_channels * kBlockBytes;
            sound.pcmFrameSamples = kBlockSamples;
        } else {
            // Stereo at 16 bits gives 2 x 16 / 8 = 4 bytes for one sample of every channel.
            sound.pcmFrameBytes = parameters.ch_layout.nb_channels * av_get_bits_per_sample(parameters.codec_id) / 8;
        }
    }
    // The move comes last because the code above still reads the stream's parameters.
    sound.stream = std::move(stream);
    return sound;
}

// Returns null for a codec without NAL units or a video without extradata, and then leaves
// `nalLengthSize` as the caller set it.
std::unique_ptr<NalSyntax> ReferenceRecording::makeSyntax(int& nalLengthSize) const {
    const AVCodecParameters& video = *video_.parameters;
    if (!hasNalUnits_) return nullptr;
    if (!video.extradata || video.extradata_size <= 0) return nullptr;
    return makeNalSyntax(videoCodec_, {video.extradata, static_cast<std::size_t>(video.extradata_size)},
                         nalLengthSize);
}

}  // namespace zmtr::mp4
