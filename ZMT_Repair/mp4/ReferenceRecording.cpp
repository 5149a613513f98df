#include "ReferenceRecording.h"

#include "../RepairTypes.h"
#include "Boxes.h"

#include <algorithm>
#include <map>

namespace zmtr::mp4 {
namespace {

struct IndexedSample {
    std::int64_t position;
    int size;
    int stream;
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

ReferenceStream describe(AVStream& stream) {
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

// Sample sizes and the longest run of each stream's samples, from the index the demuxer read.
void measureInterleaving(AVFormatContext& format, const std::map<int, ReferenceStream*>& streams) {
    std::vector<IndexedSample> samples;
    for (const auto& [index, described] : streams) {
        AVStream& stream = *format.streams[index];
        const int count = avformat_index_get_entries_count(&stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry& entry = *avformat_index_get_entry(&stream, i);
            samples.push_back({entry.pos, entry.size, index});
            described->largestSample = std::max(described->largestSample, static_cast<std::uint32_t>(entry.size));
        }
    }
    std::sort(samples.begin(), samples.end(),
              [](const IndexedSample& a, const IndexedSample& b) { return a.position < b.position; });
    std::uint64_t run = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool continues = i > 0 && samples[i - 1].stream == samples[i].stream &&
                               samples[i - 1].position + samples[i - 1].size == samples[i].position;
        run = (continues ? run : 0) + static_cast<std::uint64_t>(samples[i].size);
        ReferenceStream& described = *streams.at(samples[i].stream);
        described.largestRun = std::max(described.largestRun, run);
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
    measureInterleaving(*format, measured);
}

std::unique_ptr<NalSyntax> ReferenceRecording::makeSyntax(int& nalLengthSize) const {
    const AVCodecParameters& video = *video_.parameters;
    if (!video.extradata || video.extradata_size <= 0) return nullptr;
    return makeNalSyntax(videoCodec_, {video.extradata, static_cast<std::size_t>(video.extradata_size)},
                         nalLengthSize);
}

}  // namespace zmtr::mp4
