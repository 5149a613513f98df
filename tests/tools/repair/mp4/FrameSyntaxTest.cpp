// The pictures and sound frames of codecs without NAL units, found in files ffmpeg writes by
// their own syntax alone, at every offset of the media data, and checked against the index.
#include "FfmpegHandles.h"
#include "FramedPictures.h"
#include "Fixtures.h"
#include "MediaProbe.h"
#include "PictureSyntax.h"
#include "SyncFrames.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using repairtest::ProbedPacket;
using testsupport::TempDir;
namespace fs = std::filesystem;

struct Clip {
    const char* name;
    const char* file;                 // its extension says the container
    std::vector<std::string> codecs;  // ffmpeg's options for picture and sound
    const char* size = "320x240";
};

std::ostream& operator<<(std::ostream& out, const Clip& clip) { return out << clip.name; }

struct Made {
    std::vector<ProbedPacket> packets;  // in file order
    media::FormatContextPtr format;
    std::uint64_t dataStart = UINT64_MAX, dataEnd = 0;
};

// Two seconds at 25 pictures a second, a key picture each second, with a tone.
Made makeClip(const Clip& clip, const fs::path& file) {
    Made made;
    std::vector<std::string> args{"-f", "lavfi", "-i", std::string("testsrc2=size=") + clip.size + ":rate=25:duration=2",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                                  "-map", "0:v", "-map", "1:a", "-g", "25", "-fflags", "+bitexact"};
    args.insert(args.end(), clip.codecs.begin(), clip.codecs.end());
    args.push_back(file.string());
    if (!testsupport::runFfmpeg(args)) return made;
    made.packets = repairtest::probePackets(file);
    std::sort(made.packets.begin(), made.packets.end(),
              [](const ProbedPacket& a, const ProbedPacket& b) { return a.position < b.position; });
    for (const auto& packet : made.packets) {
        made.dataStart = std::min<std::uint64_t>(made.dataStart, packet.position);
        made.dataEnd = std::max<std::uint64_t>(made.dataEnd, packet.position + packet.size);
    }
    AVFormatContext* opened = nullptr;
    EXPECT_GE(avformat_open_input(&opened, file.string().c_str(), nullptr, nullptr), 0);
    made.format.reset(opened);
    if (opened) {
        EXPECT_GE(avformat_find_stream_info(opened, nullptr), 0);
    }
    return made;
}

const AVCodecParameters& parametersOf(const Made& made, AVMediaType type) {
    const int index = av_find_best_stream(made.format.get(), type, -1, -1, nullptr, 0);
    EXPECT_GE(index, 0);
    return *made.format->streams[std::max(index, 0)]->codecpar;
}

std::map<std::uint64_t, const ProbedPacket*> packetsAt(const Made& made, char type) {
    std::map<std::uint64_t, const ProbedPacket*> at;
    for (const auto& packet : made.packets) {
        if (packet.type == type) at[static_cast<std::uint64_t>(packet.position)] = &packet;
    }
    return at;
}

constexpr std::uint64_t kLeadingHeaders = 64;

class PictureSyntaxCase : public testing::TestWithParam<Clip> {};

// At every offset of the media data a picture is found exactly where the index has one, with its
// key flag; a picture that says its own length says the index's, and one that runs to the next
// start code ends at the next picture or before it.
TEST_P(PictureSyntaxCase, FindsEveryPictureAndNothingElse) {
    TempDir dir;
    const Made made = makeClip(GetParam(), dir / GetParam().file);
    ASSERT_FALSE(made.packets.empty());
    const AVCodecParameters& video = parametersOf(made, AVMEDIA_TYPE_VIDEO);
    const auto syntax = zmtr::mp4::makePictureSyntax(video, 8 << 20);
    ASSERT_TRUE(syntax);
    const auto pictures = packetsAt(made, 'v');
    zmtr::mp4::InputFile file(dir / GetParam().file);
    std::size_t found = 0;
    for (std::uint64_t offset = made.dataStart; offset < made.dataEnd; ++offset) {
        const auto head = syntax->pictureAt(file, offset, made.dataEnd);
        const auto expected = pictures.find(offset);
        if (head && expected == pictures.end()) {
            // Only the VOP behind a picture's leading headers can begin a picture by itself.
            const auto before = pictures.upper_bound(offset);
            ASSERT_TRUE(before != pictures.begin() && offset - std::prev(before)->first <= kLeadingHeaders) << "at " << offset;
            continue;
        }
        ASSERT_EQ(head.has_value(), expected != pictures.end()) << "at " << offset;
        if (!head) continue;
        ++found;
        const ProbedPacket& picture = *expected->second;
        EXPECT_EQ(head->key, picture.key) << "at " << offset;
        EXPECT_FALSE(head->cut);
        if (head->size > 0) {
            EXPECT_EQ(head->size, static_cast<std::uint64_t>(picture.size)) << "at " << offset;
            continue;
        }
        const auto next = std::next(expected);
        const std::uint64_t nextPicture = next == pictures.end() ? made.dataEnd : next->first;
        EXPECT_EQ(syntax->nextStart(file, offset, made.dataEnd), nextPicture) << "at " << offset;
    }
    EXPECT_EQ(found, pictures.size());
}

// Cut inside a picture: one that says its length reports the cut; no picture runs past the data.
TEST_P(PictureSyntaxCase, APictureCutOffIsNoWholePicture) {
    TempDir dir;
    const Made made = makeClip(GetParam(), dir / GetParam().file);
    ASSERT_FALSE(made.packets.empty());
    const auto syntax = zmtr::mp4::makePictureSyntax(parametersOf(made, AVMEDIA_TYPE_VIDEO), 8 << 20);
    ASSERT_TRUE(syntax);
    zmtr::mp4::InputFile file(dir / GetParam().file);
    const auto pictures = packetsAt(made, 'v');
    const ProbedPacket& key = *pictures.begin()->second;
    const std::uint64_t cut = key.position + key.size / 2;
    const auto head = syntax->pictureAt(file, key.position, cut);
    ASSERT_TRUE(head.has_value());
    if (head->size > 0) {
        EXPECT_TRUE(head->cut);
        EXPECT_EQ(head->size, cut - key.position);
    } else {
        EXPECT_EQ(syntax->nextStart(file, key.position, cut), cut);
    }
}

// Where a picture runs to the next start code, decoding finds its end when sound lies before that.
TEST_P(PictureSyntaxCase, PicturesEndWhereTheSoundBegins) {
    TempDir dir;
    const Made made = makeClip(GetParam(), dir / GetParam().file);
    ASSERT_FALSE(made.packets.empty());
    const AVCodecParameters& video = parametersOf(made, AVMEDIA_TYPE_VIDEO);
    const auto sound = packetsAt(made, 'a');
    zmtr::mp4::InputFile file(dir / GetParam().file);
    zmtr::mp4::FramedPictures pictures(file, zmtr::mp4::makePictureSyntax(video, 8 << 20), video, made.dataEnd, 8 << 20,
                                       [&](std::uint64_t from, std::uint64_t) { return sound.count(from) > 0; }, true);
    std::size_t beforeSound = 0;
    for (const auto& [offset, picture] : packetsAt(made, 'v')) {
        const auto unit = pictures.at(offset, true);
        ASSERT_TRUE(unit.has_value()) << "at " << offset;
        EXPECT_EQ(unit->size, static_cast<std::uint64_t>(picture->size)) << "at " << offset;
        EXPECT_TRUE(unit->whole);
        EXPECT_EQ(unit->firstSlice.key, picture->key);
        beforeSound += sound.count(offset + picture->size);
    }
    EXPECT_GT(beforeSound, 0u) << "no picture is followed by sound: nothing was tried";
}

INSTANTIATE_TEST_SUITE_P(Codecs, PictureSyntaxCase, testing::Values(
    Clip{"prores", "clip.mov", {"-c:v", "prores_ks", "-c:a", "pcm_s24le"}},
    Clip{"prores_proxy_interlaced", "clip.mov", {"-c:v", "prores_ks", "-profile:v", "0", "-flags", "+ildct", "-c:a", "pcm_s16le"}},
    Clip{"mjpeg", "clip.mov", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
    Clip{"mpeg4", "clip.mp4", {"-c:v", "mpeg4", "-c:a", "aac"}},
    Clip{"mpeg4_pcm", "clip.mov", {"-c:v", "mpeg4", "-c:a", "pcm_s16be"}},
    Clip{"mpeg4_bframes", "clip.mp4", {"-c:v", "mpeg4", "-bf", "2", "-c:a", "aac"}},
    Clip{"mpeg4_bframes_pcm", "clip.mov", {"-c:v", "mpeg4", "-bf", "2", "-c:a", "pcm_s16le"}},
    Clip{"h263", "clip.3gp", {"-c:v", "h263", "-c:a", "aac", "-ar", "16000", "-ac", "1"}, "352x288"},
    Clip{"h263_qcif_alaw", "clip.mov", {"-c:v", "h263", "-c:a", "pcm_alaw"}, "176x144"},
    Clip{"dv_pal", "clip.mov", {"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"}, "720x576"}),
    [](const testing::TestParamInfo<Clip>& param) { return std::string(param.param.name); });

struct SoundClip {
    const char* name;
    std::vector<std::string> codecs;
    const char* file = "clip.mp4";
};
std::ostream& operator<<(std::ostream& out, const SoundClip& clip) { return out << clip.name; }

class SyncFrameCase : public testing::TestWithParam<SoundClip> {};

// Sync frames are found where the index has them, with their sizes, and nowhere else: the sync
// word occurs in the pictures too, the CRC does not hold there, or the frame does not decode.
TEST_P(SyncFrameCase, FindsEverySoundFrameAndNothingElse) {
    TempDir dir;
    const Made made = makeClip({GetParam().name, GetParam().file, GetParam().codecs}, dir / GetParam().file);
    ASSERT_FALSE(made.packets.empty());
    const AVCodecParameters& parameters = parametersOf(made, AVMEDIA_TYPE_AUDIO);
    const auto frames = zmtr::mp4::makeSyncFrames(parameters);
    ASSERT_TRUE(frames);
    const auto sound = packetsAt(made, 'a');
    zmtr::mp4::InputFile file(dir / GetParam().file);
    std::size_t headers = 0;
    for (std::uint64_t offset = made.dataStart; offset < made.dataEnd; ++offset) {
        const auto bytes = file.view(offset, std::min<std::uint64_t>(frames->largestFrame(), made.dataEnd - offset));
        const auto frame = frames->frameAt(bytes);
        const auto expected = sound.find(offset);
        ASSERT_EQ(frame.has_value(), expected != sound.end()) << "at " << offset;
        headers += frames->headerAt(bytes);
        if (!frame) continue;
        EXPECT_EQ(frame->size, static_cast<std::uint64_t>(expected->second->size)) << "at " << offset;
        EXPECT_EQ(frame->blocks, frames->blocksPerSample());
        EXPECT_FALSE(frame->dependent);
        // Cut short, it is no frame.
        EXPECT_FALSE(frames->frameAt(bytes.first(frame->size - 1)).has_value());
    }
    EXPECT_GE(headers, sound.size());
    // Another sampling rate's frames are not this stream's.
    media::CodecParametersPtr other(avcodec_parameters_alloc());
    ASSERT_TRUE(other);
    ASSERT_GE(avcodec_parameters_copy(other.get(), &parameters), 0);
    other->sample_rate = 44100;
    const auto first = sound.begin();
    EXPECT_FALSE(zmtr::mp4::makeSyncFrames(*other)->frameAt(file.view(first->first, frames->largestFrame())).has_value());
}

INSTANTIATE_TEST_SUITE_P(Codecs, SyncFrameCase, testing::Values(
    SoundClip{"ac3", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "ac3"}},
    SoundClip{"ac3_mono_low_rate", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "ac3", "-ac", "1", "-b:a", "64k"}},
    SoundClip{"eac3", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "eac3"}},
    SoundClip{"mp3", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "libmp3lame"}},
    SoundClip{"mp3_mono_low_rate", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "libmp3lame", "-ac", "1", "-ar", "22050", "-b:a", "32k"}},
    SoundClip{"mp3_mpeg4_mov", {"-c:v", "mpeg4", "-c:a", "libmp3lame", "-ac", "2"}, "clip.mov"}),
    [](const testing::TestParamInfo<SoundClip>& param) { return std::string(param.param.name); });

}  // namespace
