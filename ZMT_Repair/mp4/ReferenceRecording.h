#pragma once
// What a healthy recording of the same device teaches about the damaged one: the streams' codec
// set-up and time scales, the sample durations, and the sizes of its samples and of its runs of
// samples of one stream (the interleaving), all read through libavformat.
#include "FfmpegHandles.h"
#include "NalSyntax.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zmtr::mp4 {

using media::CodecParametersPtr;

struct ReferenceStream {
    CodecParametersPtr parameters;
    AVRational timeBase{0, 1};
    AVRational frameRate{0, 1};          // video: the average frame rate
    std::int64_t sampleDuration = 0;     // the commonest step between samples, in timeBase
    std::int64_t firstTimestamp = 0;     // decoding time of the first sample, in timeBase
    std::int64_t startTime = 0;          // presentation time of the first sample, in timeBase
    std::uint32_t largestSample = 0;     // bytes
    std::uint64_t largestRun = 0;        // bytes of the longest run of this stream's samples
    double runSpacing = 0.0;             // seconds, at most, from one run of this stream to the next
    std::vector<std::pair<AVPacketSideDataType, std::vector<std::uint8_t>>> sideData;
    std::string language;
};

// Sound whose samples are found in the data: AAC by decoding, PCM (and IMA ADPCM, whose blocks
// are of one size too) as what lies between the pictures, AC-3, E-AC-3 and MP3 (SyncFrames) by their sync frames; Other is left out.
enum class AudioKind { None, Aac, Pcm, SyncFrames, Other };

// A sound track the index can be rebuilt for.
struct ReferenceSound {
    AudioKind kind = AudioKind::None;
    ReferenceStream stream;
    int pcmFrameBytes = 0;        // PCM: bytes of one sample frame (all channels), or of one block of IMA ADPCM
    int pcmFrameSamples = 1;      // PCM: sound samples in it (64 in an IMA ADPCM block)
    std::uint64_t runLength = 1;  // its usual run: AAC frames, PCM bytes

    // PCM: the sound samples in `bytes` of whole frames.
    std::uint32_t pcmSamplesIn(std::uint64_t bytes) const {
        return static_cast<std::uint32_t>(bytes / static_cast<std::uint64_t>(std::max(pcmFrameBytes, 1)) *
                                          static_cast<std::uint64_t>(pcmFrameSamples));
    }
};

// The reference's tracks in its own order: the rebuilt file keeps it.
struct ReferenceTrack {
    enum class Kind { Video, Sound, Timecode, Data, Other };
    Kind kind = Kind::Other;
    std::size_t sound = 0;        // Sound: its place in sounds()
    std::string description;      // Other and Data: what it is, for the finding that it is left out
};

// A timecode track (tmcd) whose one sample, the number of the first frame, is the first thing in
// the media data: the rebuilt file gets one with that number.
struct ReferenceTimecode {
    AVRational rate{0, 1};  // frames a second the number counts
    bool dropFrame = false;
};

// How far the first sound track's sound, written before a run of pictures, reaches past the
// decoding time of the run's first picture, in seconds: the least and the most seen.
struct SoundLead {
    double least = 0.0;
    double most = 0.0;
    bool known = false;  // false: no run of pictures follows sound
};

// The scanner and the writer take any of these: the healthy recording itself, or a model made
// another way (the damaged file's own sample descriptions, parameter sets in its data), which
// derives from this class and fills in the same parts.
class ReferenceRecording {
public:
    // Throws Unrecoverable naming the file when it cannot serve as a reference.
    // libavformat reads it under `interrupt`, which may end the reading early (a stop, a time limit).
    explicit ReferenceRecording(const std::filesystem::path& path, const AVIOInterruptCB& interrupt = {});
    virtual ~ReferenceRecording() = default;
    ReferenceRecording(const ReferenceRecording&) = delete;
    ReferenceRecording& operator=(const ReferenceRecording&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& majorBrand() const { return majorBrand_; }
    VideoCodec videoCodec() const { return videoCodec_; }  // meaningful when hasNalUnits()
    // H.264 and HEVC pictures are runs of NAL units; the other codecs' pictures have a syntax of their own.
    bool hasNalUnits() const { return hasNalUnits_; }
    const ReferenceStream& video() const { return video_; }
    // The first sound track.
    AudioKind audioKind() const { return sounds_.empty() ? AudioKind::None : sounds_.front().kind; }
    const ReferenceStream& audio() const { return sounds_.empty() ? noSound_ : sounds_.front().stream; }
    // PCM: bytes of one sample frame (all channels).
    int pcmFrameBytes() const { return sounds_.empty() ? 0 : sounds_.front().pcmFrameBytes; }
    // Every sound track of the first one's kind, in track order (the first one first).
    const std::vector<ReferenceSound>& sounds() const { return sounds_; }
    // False when the sound tracks' runs do not follow the order SoundInterleave expects, so
    // their frames could not be told apart.
    bool soundTracksToldApart() const { return soundTracksToldApart_; }
    const std::vector<ReferenceTrack>& tracks() const { return tracks_; }
    const std::optional<ReferenceTimecode>& timecode() const { return timecode_; }
    // A timed-data track (telemetry, metadata) of one sample a run and a steady sample step,
    // when no other track that is not rebuilt is there.
    const std::optional<ReferenceStream>& dataTrack() const { return data_; }
    // What the interleaving tells of the time of the pictures around the sound.
    const SoundLead& soundLead() const { return soundLead_; }
    // Bytes of the longest stretch of sound between other samples, all sound tracks together
    // (0 where the model does not show its interleaving).
    std::uint64_t largestSoundStretch() const { return largestSoundStretch_; }
    // Streams that are not rebuilt (subtitles, metadata, further sound): the sizes their runs of
    // samples had (a few of them), and the longest. Their data is stepped over, not taken for damage.
    const std::vector<std::uint64_t>& otherRunSizes() const { return otherRunSizes_; }
    std::uint64_t largestOtherRun() const { return largestOtherRun_; }

    // A fresh syntax reader with the reference's parameter sets, and the NAL length-field size;
    // null for codecs without NAL units.
    std::unique_ptr<NalSyntax> makeSyntax(int& nalLengthSize) const;

protected:
    ReferenceRecording() = default;
    // The codec set-up, time base, side data and language of `stream`; with the sample steps and
    // first times its index holds (none for a stream without samples).
    static ReferenceStream describe(AVStream& stream);
    // `stream` as a sound track: its kind, and PCM's frame size, told from its set-up.
    static ReferenceSound soundFrom(ReferenceStream stream);

    std::filesystem::path path_;
    std::string majorBrand_;
    VideoCodec videoCodec_ = VideoCodec::H264;
    bool hasNalUnits_ = true;
    ReferenceStream video_;
    std::vector<ReferenceSound> sounds_;
    ReferenceStream noSound_;
    bool soundTracksToldApart_ = true;
    std::vector<ReferenceTrack> tracks_;
    SoundLead soundLead_;
    std::uint64_t largestSoundStretch_ = 0;
    std::optional<ReferenceTimecode> timecode_;
    std::optional<ReferenceStream> data_;
    std::vector<std::uint64_t> otherRunSizes_;
    std::uint64_t largestOtherRun_ = 0;

private:
    // Makes `stream`, the one track left that is not rebuilt, the data track where it can be
    // (`longerRuns`: the streams with runs of more than one sample).
    void takeDataTrack(AVStream& stream, const std::set<int>& longerRuns);
};

}  // namespace zmtr::mp4
