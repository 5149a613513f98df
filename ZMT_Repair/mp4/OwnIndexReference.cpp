#include "OwnIndexReference.h"

#include "PictureSyntax.h"
#include "RepairTypes.h"

#include <algorithm>
#include <cstring>

namespace zmtr::mp4 {
namespace {

// A movie box larger than this is not read into memory.
constexpr std::uint64_t kLargestMovie = 256ull << 20;
// Without a table to tell, runs of sound are taken to be at most this long.
constexpr std::uint64_t kDefaultSoundRun = 1 << 20;
constexpr double kDefaultRunSpacing = 1.0;
constexpr std::uint32_t kDefaultPictureRate = 25;

// The file type box as the file has it, or a plain one for a file that lost it.
std::vector<std::uint8_t> fileTypeBox(InputFile& file) {
    const auto box = readBoxHeader(file, 0, file.size());
    if (box && box->type == "ftyp" && !box->runsPastEnd && box->size <= 4096) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(box->size));
        file.readAt(0, bytes.data(), bytes.size());
        return bytes;
    }
    return {0, 0, 0, 20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm'};
}

// libavformat reads the descriptions from memory: the file type box and the movie box.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

int readMemory(void* opaque, std::uint8_t* destination, int size) {
    auto& memory = *static_cast<MemoryFile*>(opaque);
    const std::size_t count = std::min(static_cast<std::size_t>(size), memory.bytes.size() - memory.position);
    if (count == 0) return AVERROR_EOF;
    std::memcpy(destination, memory.bytes.data() + memory.position, count);
    memory.position += count;
    return static_cast<int>(count);
}

std::int64_t seekMemory(void* opaque, std::int64_t offset, int whence) {
    auto& memory = *static_cast<MemoryFile*>(opaque);
    const auto size = static_cast<std::int64_t>(memory.bytes.size());
    if (whence & AVSEEK_SIZE) return size;
    std::int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target += static_cast<std::int64_t>(memory.position); break;
        case SEEK_END: target += size; break;
        default: return AVERROR(EINVAL);
    }
    if (target < 0 || target > size) return AVERROR(EINVAL);
    memory.position = static_cast<std::size_t>(target);
    return target;
}

using media::IoContextPtr;

// The descriptions of the tracks, opened by libavformat from a copy of the movie box whose tables
// hold no samples: what the damaged tables say cannot make it refuse the file.
class Descriptions {
public:
    Descriptions(InputFile& file, const BoxHeader& movie, const std::vector<TrackTables>& tracks) {
        if (movie.size > kLargestMovie) return;
        memory_.bytes = fileTypeBox(file);
        const std::size_t movieStart = memory_.bytes.size();
        memory_.bytes.resize(movieStart + static_cast<std::size_t>(movie.size));
        file.readAt(movie.offset, memory_.bytes.data() + movieStart, static_cast<std::size_t>(movie.size));
        for (const TrackTables& track : tracks) {
            for (const std::uint64_t field : track.countFields) {
                const std::size_t at = movieStart + static_cast<std::size_t>(field - movie.offset);
                if (at + 4 <= memory_.bytes.size()) std::memset(memory_.bytes.data() + at, 0, 4);
            }
        }
        io_ = media::MakeReadingIo(&memory_, readMemory, seekMemory);
        AVFormatContext* context = avformat_alloc_context();
        if (!context) throw std::bad_alloc();
        context->pb = io_.get();
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (avformat_open_input(&context, nullptr, av_find_input_format("mov"), nullptr) < 0) return;
        format_.reset(context);
    }

    // The stream of the `index`th track, if libavformat made one for it.
    AVStream* stream(std::size_t index) const {
        if (!format_ || index >= format_->nb_streams) return nullptr;
        return format_->streams[index];
    }

private:
    MemoryFile memory_;
    IoContextPtr io_;
    media::FormatContextPtr format_;  // closed before the I/O context it reads through
};

// "data (tmcd)", "subtitle (mov_text)": what a track left out is.
std::string otherTrackName(const AVStream* stream, const TrackTables& tables) {
    if (!stream) return "a track of type " + tables.handler;
    const char* type = av_get_media_type_string(stream->codecpar->codec_type);
    const std::string codec = stream->codecpar->codec_id != AV_CODEC_ID_NONE ? avcodec_get_name(stream->codecpar->codec_id)
                                                                             : tables.handler;
    return std::string(type ? type : "data") + " (" + codec + ")";
}

bool isNalCodec(AVCodecID codec) { return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC; }

// Pictures the rebuild finds in the data: NAL units, or a frame syntax of their own.
bool isCodecWeRebuild(const AVCodecParameters& video) { return isNalCodec(video.codec_id) || makePictureSyntax(video, 0); }

// Times as the tables give them: time scale, the commonest step, the first sample's decoding and
// presentation times on the time line the edits make (the first one that shows media, held back
// by the empty ones before it).
void takeTimes(const TrackTables& tables, std::uint32_t fallbackStep, ReferenceStream& stream) {
    stream.timeBase = AVRational{1, static_cast<int>(tables.timescale)};
    const std::uint32_t step = tables.commonestDuration();
    stream.sampleDuration = step != 0 && step <= INT32_MAX ? step : fallbackStep;
    stream.firstTimestamp = tables.editDelay - tables.editMediaTime;
    const std::int64_t firstOffset = tables.compositionOffsets.empty() ? 0 : tables.compositionOffsets.front().second;
    stream.startTime = firstOffset + stream.firstTimestamp;
    stream.runSpacing = kDefaultRunSpacing;
}

// The largest sample the tables hold, when it is one the data could hold (else `bound`).
std::uint32_t largestSample(const TrackTables& tables, std::uint64_t bound) {
    if (tables.constantSize != 0) return tables.constantSize <= bound ? tables.constantSize : static_cast<std::uint32_t>(bound);
    const auto largest = std::max_element(tables.sizes.begin(), tables.sizes.end());
    if (largest == tables.sizes.end() || *largest > bound) return static_cast<std::uint32_t>(bound);
    return *largest;
}

// The largest chunk of samples of one size the tables hold (PCM: a run of sound), if plausible.
std::uint64_t largestChunk(const TrackTables& tables, std::uint64_t frameBytes) {
    std::uint64_t largest = 0;
    for (const auto& run : tables.sampleToChunk) largest = std::max<std::uint64_t>(largest, run.samplesPerChunk);
    largest *= std::max<std::uint64_t>(frameBytes, 1);
    return largest > 0 && largest <= (64u << 20) ? largest : kDefaultSoundRun;
}

}  // namespace

OwnIndexReference::OwnIndexReference(const std::filesystem::path& path, InputFile& file, const MovieBox& movie) {
    path_ = path;
    const auto type = readFileType(file);
    majorBrand_ = type ? type->majorBrand : "isom";
    tables_ = readTrackTables(file, movie.box);
    const Descriptions descriptions(file, movie.box, tables_);

    std::optional<std::size_t> video;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        const AVStream* stream = descriptions.stream(i);
        if (!stream || tables_[i].timescale == 0 || tables_[i].timescale > INT32_MAX) continue;
        const AVCodecParameters& parameters = *stream->codecpar;
        // libavformat makes a stream of each track in turn; the handler says it is the same one.
        if (!video && parameters.codec_type == AVMEDIA_TYPE_VIDEO && tables_[i].handler == "vide" &&
            isCodecWeRebuild(parameters)) {
            video = i;
        } else if (!audioTrack_ && parameters.codec_type == AVMEDIA_TYPE_AUDIO && tables_[i].handler == "soun") {
            audioTrack_ = i;
        }
    }
    if (!video) {
        throw Unrecoverable(repairprotocol::reason::kUnsupportedCodec,
                            "The index of this recording describes no video that could be rebuilt: H.264, HEVC, ProRes, "
                            "Motion JPEG, MPEG-4 video or H.263.");
    }
    videoTrack_ = *video;
    // The tracks in their order: the other ones are named where the rebuilt file leaves them out.
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        if (i == videoTrack_) {
            tracks_.push_back({ReferenceTrack::Kind::Video, 0, {}});
        } else if (i == audioTrack_) {
            tracks_.push_back({ReferenceTrack::Kind::Sound, 0, {}});
        } else {
            tracks_.push_back({ReferenceTrack::Kind::Other, 0, otherTrackName(descriptions.stream(i), tables_[i])});
        }
    }
    video_ = describe(*descriptions.stream(videoTrack_));
    // Read without samples, some descriptions (MPEG-4 video's) leave the size to the first picture.
    if (video_.parameters->width == 0 || video_.parameters->height == 0) {
        video_.parameters->width = static_cast<int>(tables_[videoTrack_].width);
        video_.parameters->height = static_cast<int>(tables_[videoTrack_].height);
    }
    const AVCodecParameters& picture = *video_.parameters;
    hasNalUnits_ = isNalCodec(picture.codec_id);
    videoCodec_ = picture.codec_id == AV_CODEC_ID_HEVC ? VideoCodec::Hevc : VideoCodec::H264;
    const TrackTables& videoTables = tables_[videoTrack_];
    takeTimes(videoTables, std::max<std::uint32_t>(1, videoTables.timescale / kDefaultPictureRate), video_);
    video_.frameRate = AVRational{static_cast<int>(videoTables.timescale), static_cast<int>(video_.sampleDuration)};
    // No coded picture is larger than the picture itself, uncoded at 4:4:4.
    const std::uint64_t rawPicture = picture.width > 0 && picture.height > 0
                                         ? std::uint64_t{3} * static_cast<std::uint64_t>(picture.width) *
                                               static_cast<std::uint64_t>(picture.height)
                                         : std::uint64_t{8} << 20;
    video_.largestSample = largestSample(videoTables, rawPicture);
    int nalLengthSize = 0;
    if (hasNalUnits_ && !makeSyntax(nalLengthSize)) {
        throw Unrecoverable(repairprotocol::reason::kNothingPlayable, "The video set-up in the index of this recording cannot be read.");
    }

    if (audioTrack_) {
        const TrackTables& soundTables = tables_[*audioTrack_];
        ReferenceStream sound = describe(*descriptions.stream(*audioTrack_));
        AVCodecParameters& parameters = *sound.parameters;
        // Read without samples, the descriptions do not tell an AAC frame's length; LC's is 1024.
        if (parameters.codec_id == AV_CODEC_ID_AAC && parameters.frame_size == 0) parameters.frame_size = 1024;
        takeTimes(soundTables, parameters.codec_id == AV_CODEC_ID_AAC ? static_cast<std::uint32_t>(parameters.frame_size) : 1,
                  sound);
        sound.largestSample = largestSample(soundTables, 768u * 8u);
        ReferenceSound track = soundFrom(std::move(sound));
        track.stream.largestRun = largestChunk(soundTables, static_cast<std::uint64_t>(track.pcmFrameBytes));
        sounds_.push_back(std::move(track));
    }
}

}  // namespace zmtr::mp4
