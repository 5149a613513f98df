// The glance at length fields that spares the scan a full look at most offsets of the media data
// must never rule out an offset where a picture is found.
#include "AccessUnits.h"
#include "FfmpegHandles.h"
#include "Fixtures.h"
#include "MediaProbe.h"
#include "NalSyntax.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

// Encodes a two-second clip per codec and compares two answers of one AccessUnitReader over the
// whole media data. A first pass asks at() at each offset and records where the next picture
// starts. A second pass checks that firstPossibleStart() never jumps beyond that start, and that
// it skips enough offsets to be worth having. The second pass relies on the table the first one
// fills.
struct Clip {
    const char* name;
    zmtr::mp4::VideoCodec codec;
    std::vector<std::string> codecs;  // ffmpeg's options for picture and sound
};

std::ostream& operator<<(std::ostream& out, const Clip& clip) { return out << clip.name; }

class AccessUnitGlance : public testing::TestWithParam<Clip> {};

TEST_P(AccessUnitGlance, NeverPassesAPicture) {
    TempDir dir;
    const fs::path path = dir / "clip.mp4";
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                                  "-map", "0:v", "-map", "1:a", "-g", "25", "-threads", "1", "-fflags", "+bitexact"};
    // ffmpeg applies options to the output named after them, so the codec options have to come
    // before the path.
    args.insert(args.end(), GetParam().codecs.begin(), GetParam().codecs.end());
    args.push_back(path.string());
    ASSERT_TRUE(testsupport::runFfmpeg(args));

    // With no packets the start stays above the end, and the assertion below stops the test before
    // dataEnd - dataStart could wrap around.
    std::uint64_t dataStart = UINT64_MAX, dataEnd = 0;
    for (const auto& packet : repairtest::probePackets(path)) {
        dataStart = std::min<std::uint64_t>(dataStart, packet.position);
        dataEnd = std::max<std::uint64_t>(dataEnd, packet.position + packet.size);
    }
    ASSERT_LT(dataStart, dataEnd);
    AVFormatContext* opened = nullptr;
    ASSERT_GE(avformat_open_input(&opened, path.string().c_str(), nullptr, nullptr), 0);
    // Owns the context from here on, so a failed assertion further down still closes it;
    // parameters points into it.
    const media::FormatContextPtr format(opened);
    const int video = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    const AVCodecParameters& parameters = *opened->streams[video]->codecpar;
    int lengthSize = 0;
    const auto syntax = zmtr::mp4::makeNalSyntax(
        GetParam().codec, {parameters.extradata, static_cast<std::size_t>(parameters.extradata_size)}, lengthSize);
    ASSERT_TRUE(syntax);

    zmtr::mp4::InputFile file(path);
    zmtr::mp4::AccessUnitReader units(file, *syntax, lengthSize, dataEnd, 8 << 20, [](std::uint64_t) { return true; });
    // Where the next picture starts, from every offset on.
    std::vector<std::uint64_t> nextPicture(dataEnd - dataStart + 1, dataEnd);
    std::size_t pictures = 0;
    // Runs backwards so that the entry for offset + 1 is ready when needed. With data from 100 to
    // 104 and one picture at 102, the table reads 102, 102, 102, 104, 104; the extra last entry,
    // dataEnd, means no picture follows.
    for (std::uint64_t offset = dataEnd; offset-- > dataStart;) {
        const bool found = units.at(offset, false).has_value();
        pictures += found ? 1 : 0;
        nextPicture[offset - dataStart] = found ? offset : nextPicture[offset - dataStart + 1];
    }
    // Two seconds at 25 pictures a second make 50.
    EXPECT_GE(pictures, 50u);

    std::size_t glancedAt = 0;
    for (std::uint64_t offset = dataStart; offset < dataEnd; ++offset) {
        const std::uint64_t possible = units.firstPossibleStart(offset, dataEnd);
        ASSERT_GE(possible, offset);
        ASSERT_LE(possible, nextPicture[offset - dataStart]) << "a picture at " << nextPicture[offset - dataStart]
                                                             << " is passed from " << offset;
        // An answer equal to the offset rules nothing out, so a full look is needed there.
        glancedAt += possible == offset ? 1 : 0;
    }
    // What it is for: most offsets need no full look.
    EXPECT_LT(glancedAt * 20, dataEnd - dataStart);
}

INSTANTIATE_TEST_SUITE_P(Codecs, AccessUnitGlance, testing::Values(
    Clip{"h264_aac", zmtr::mp4::VideoCodec::H264, {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"}},
    Clip{"hevc_aac", zmtr::mp4::VideoCodec::Hevc, {"-c:v", "libx265", "-preset", "veryfast", "-x265-params", "log-level=none:pools=1:frame-threads=1", "-tag:v", "hvc1", "-c:a", "aac"}}));

}  // namespace
