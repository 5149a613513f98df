#include "ReferenceRecording.h"

#include "../RepairTypes.h"
#include "Boxes.h"

#include <algorithm>
#include <map>
#include <set>

namespace zmtr::mp4 {
namespace {

// Sizes of other streams' runs tried one by one where neither a picture nor sound starts.
constexpr std::size_t kOtherRunSizesKept = 32;

struct IndexedSample {
    std::int64_t position;
    int size;
    int stream;
    double seconds;  // decoding time
};

std::int64_t commonestStep(AVStream& stream) {
    std::map<std::int64_t, int> steps;
    const int count = avformat_index_get_entries_count(&stream);
    for (int i = 1; i < count; ++i) {
        const std::int64_t step = avformat_index_get_entry(&stream, i)->timestamp -
                                  avformat_index_get_entry(&stream, i - 1)->timestamp;
        if (step > 0) ++steps[step];
    }
    std::int64_t best = 0;
    int bestCount = 0;
    for (const auto& [step, seen] : steps) {
        if (seen > bestCount) {
            best = step;
            bestCount = seen;
        }
    }
    return best;
}

}  // namespace

ReferenceStream ReferenceRecording::describe(AVStream& stream) {
    ReferenceStream described;
    described.parameters.reset(avcodec_parameters_alloc());
    if (!described.parameters || avcodec_parameters_copy(described.parameters.get(), stream.codecpar) < 0) {
        throw std::bad_alloc();
    }
    described.timeBase = stream.time_base;
    described.frameRate = stream.avg_frame_rate;
    described.sampleDuration = commonestStep(stream);
    if (avformat_index_get_entries_count(&stream) > 0) {
        described.firstTimestamp = avformat_index_get_entry(&stream, 0)->timestamp;
    }
    described.startTime = stream.start_time == AV_NOPTS_VALUE ? described.firstTimestamp : stream.start_time;
    for (int i = 0; i < stream.nb_side_data; ++i) {
        const AVPacketSideData& data = stream.side_data[i];
        described.sideData.emplace_back(data.type, std::vector<std::uint8_t>(data.data, data.data + data.size));
    }
    if (const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0)) {
        described.language = language->value;
    }
    return described;
}

namespace {

// Sample sizes and the longest run of each stream's samples, from the index the demuxer read.
// Streams without a description are the others: their run sizes are gathered in `otherRuns`.
void measureInterleaving(AVFormatContext& format, const std::map<int, ReferenceStream*>& streams,
                         std::set<std::uint64_t>& otherRuns) {
    std::vector<IndexedSample> samples;
    for (unsigned int index = 0; index < format.nb_streams; ++index) {
        AVStream& stream = *format.streams[index];
        const auto described = streams.find(static_cast<int>(index));
        const int count = avformat_index_get_entries_count(&stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry& entry = *avformat_index_get_entry(&stream, i);
            samples.push_back({entry.pos, entry.size, static_cast<int>(index),
                               static_cast<double>(entry.timestamp) * av_q2d(stream.time_base)});
            if (described != streams.end()) {
                described->second->largestSample =
                    std::max(described->second->largestSample, static_cast<std::uint32_t>(entry.size));
            }
        }
    }
    std::sort(samples.begin(), samples.end(),
              [](const IndexedSample& a, const IndexedSample& b) { return a.position < b.position; });
    std::uint64_t run = 0;
    std::map<int, double> lastRunStart;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool continues = i > 0 && samples[i - 1].stream == samples[i].stream &&
                               samples[i - 1].position + samples[i - 1].size == samples[i].position;
        run = (continues ? run : 0) + static_cast<std::uint64_t>(samples[i].size);
        const auto described = streams.find(samples[i].stream);
        if (!continues && described != streams.end()) {
            const auto last = lastRunStart.find(samples[i].stream);
            if (last != lastRunStart.end()) {
                described->second->runSpacing = std::max(described->second->runSpacing, samples[i].seconds - last->second);
            }
            lastRunStart[samples[i].stream] = samples[i].seconds;
        }
        const bool runEnds = i + 1 == samples.size() || samples[i + 1].stream != samples[i].stream ||
                             samples[i].position + samples[i].size != samples[i + 1].position;
        if (described != streams.end()) {
            described->second->largestRun = std::max(described->second->largestRun, run);
        } else if (runEnds) {
            otherRuns.insert(run);
        }
    }
}

bool isPcm(AVCodecID codec) { return codec >= AV_CODEC_ID_PCM_S16LE && codec < AV_CODEC_ID_ADPCM_IMA_QT; }

}  // namespace

ReferenceRecording::ReferenceRecording(const std::filesystem::path& path) : path_(path) {
    const std::string name = path.filename().string();
    {
        InputFile file(path);
        const auto type = readFileType(file);
        if (!type || !hasUsableMovie(file, topLevelBoxes(file))) {
            throw Unrecoverable("The reference " + name + " is not a healthy MP4/MOV recording.");
        }
        majorBrand_ = type->majorBrand;
    }
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.string().c_str(), nullptr, nullptr) < 0) {
        throw Unrecoverable("The reference " + name + " cannot be read.");
    }
    media::FormatContextPtr format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        throw Unrecoverable("The reference " + name + " cannot be read.");
    }
    const int videoIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) throw Unrecoverable("The reference " + name + " has no video.");
    const AVCodecID videoCodec = format->streams[videoIndex]->codecpar->codec_id;
    if (videoCodec != AV_CODEC_ID_H264 && videoCodec != AV_CODEC_ID_HEVC) {
        throw Unrecoverable("The reference " + name + " holds " + avcodec_get_name(videoCodec) +
                            " video; the index can be rebuilt for H.264 and HEVC only.");
    }
    videoCodec_ = videoCodec == AV_CODEC_ID_H264 ? VideoCodec::H264 : VideoCodec::Hevc;
    video_ = describe(*format->streams[videoIndex]);
    int nalLengthSize = 0;
    if (!makeSyntax(nalLengthSize) || video_.sampleDuration <= 0) {
        throw Unrecoverable("The reference " + name + " has a video set-up that cannot be read.");
    }
    std::map<int, ReferenceStream*> measured{{videoIndex, &video_}};
    const int audioIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (audioIndex >= 0) {
        audio_ = describe(*format->streams[audioIndex]);
        const AVCodecParameters& audio = *audio_.parameters;
        if (audio.codec_id == AV_CODEC_ID_AAC && audio.extradata_size > 0 && audio_.sampleDuration > 0) {
            audioKind_ = AudioKind::Aac;
        } else if (isPcm(audio.codec_id) && audio.ch_layout.nb_channels > 0 &&
                   av_get_bits_per_sample(audio.codec_id) > 0) {
            audioKind_ = AudioKind::Pcm;
            pcmFrameBytes_ = audio.ch_layout.nb_channels * av_get_bits_per_sample(audio.codec_id) / 8;
        } else {
            audioKind_ = AudioKind::Other;
        }
        measured[audioIndex] = &audio_;
    }
    std::set<std::uint64_t> otherRuns;
    measureInterleaving(*format, measured, otherRuns);
    if (!otherRuns.empty()) largestOtherRun_ = *otherRuns.rbegin();
    for (const std::uint64_t size : otherRuns) {
        if (otherRunSizes_.size() == kOtherRunSizesKept) break;
        otherRunSizes_.push_back(size);
    }
}

std::unique_ptr<NalSyntax> ReferenceRecording::makeSyntax(int& nalLengthSize) const {
    const AVCodecParameters& video = *video_.parameters;
    if (!video.extradata || video.extradata_size <= 0) return nullptr;
    return makeNalSyntax(videoCodec_, {video.extradata, static_cast<std::size_t>(video.extradata_size)},
                         nalLengthSize);
}

}  // namespace zmtr::mp4
