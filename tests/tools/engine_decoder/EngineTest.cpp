// ZMTE run as a caller runs it, compared with what ffmpeg's rawvideo output holds for the same input.
#include "ToolRun.h"

#include "FileSizeLimit.h"
#include "Fixtures.h"
#include "ProcessRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using enginedecoder::makeVideo;
using enginedecoder::runEngine;
using enginedecoder::yuv420FrameBytes;
using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr int kFailureStatus = 255;  // -1 as the parent sees it

using InputMaker = std::function<fs::path(const TempDir&)>;

// One input for the engine with the exit status and output size it must lead to. The input is made
// when the test runs, in that test's own folder.
struct EngineCase {
    std::string name;
    InputMaker makeInput;
    int expectedStatus;
    size_t expectedBytes;
    int tolerance;  // 0 where no conversion happens: the bytes must be ffmpeg's
};

// A fixture made by one ffmpeg run from a generated test picture.
InputMaker generated(const std::string& name, const std::string& source, const std::vector<std::string>& options) {
    // Captures by value, because the returned function is called long after the references passed
    // in here have ended.
    return [=](const TempDir& dir) {
        const auto input = dir / name;
        makeVideo(input, source, options);
        return input;
    };
}

// Both dimensions are odd, so chroma rounds up to 161x91 and a picture takes 58101 + 2 * 14651 =
// 87403 bytes. Rounding down would give a different size.
const InputMaker oddSize =
    generated("odd.mkv", "testsrc=size=321x181:rate=25", {"-frames:v", "10", "-c:v", "ffv1", "-pix_fmt", "yuv420p"});

fs::path audioStreamFirst(const TempDir& dir) {
    const auto input = dir / "audio-first.mkv";
    // The order of the -map options makes audio stream 0 and video stream 1, so a tool that simply
    // took the first stream would fail. 0.4 seconds at 25 pictures a second are 10 pictures.
    testsupport::runFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi", "-i",
                            "testsrc2=size=320x180:rate=25:duration=0.4", "-map", "0:a", "-map", "1:v",
                            "-c:a", "flac", "-c:v", "libx264", input.string()});
    return input;
}

// A bare H.264 stream whose second half has a quarter of the first half's picture area.
fs::path sizeChangesMidStream(const TempDir& dir) {
    const auto large = dir / "large.h264";
    const auto small = dir / "small.h264";
    makeVideo(large, "testsrc2=size=320x180:rate=25", {"-frames:v", "10", "-c:v", "libx264"});
    makeVideo(small, "testsrc2=size=160x90:rate=25", {"-frames:v", "10", "-c:v", "libx264"});
    const auto input = dir / "sizes.h264";
    testsupport::writeFile(input, testsupport::readFile(large) + testsupport::readFile(small));
    return input;
}

// Raw pictures in NUT, cut in the sixth picture: its decoding fails.
fs::path cutInSixthPicture(const TempDir& dir) {
    const auto whole = dir / "whole.nut";
    makeVideo(whole, "testsrc2=size=320x180:rate=25", {"-frames:v", "10", "-c:v", "rawvideo", "-pix_fmt", "yuv420p"});
    const auto input = dir / "cut.nut";
    // The cut is at 5 * 86400 + 70000 = 502000 bytes. Six pictures need at least 518400, so the
    // sixth is incomplete, while the 70000 extra bytes leave room for the container's headers
    // around the first five.
    testsupport::writeFile(input, testsupport::readFile(whole).substr(0, 5 * yuv420FrameBytes(320, 180) + 70000));
    return input;
}

class EngineOutput : public testing::TestWithParam<EngineCase> {};

TEST_P(EngineOutput, MatchesFfmpegRawvideo) {
    const EngineCase& c = GetParam();
    TempDir dir;
    const fs::path input = c.makeInput(dir);
    // A fatal assertion inside a helper only leaves that helper. This check ends the test before
    // the tool runs on a broken fixture.
    ASSERT_FALSE(HasFailure());

    // The input path is the whole argument vector, so the tool receives it as argv[0].
    const auto result = runEngine(dir.path(), {input.string()});
    EXPECT_EQ(result.exitCode, c.expectedStatus) << result.err;
    const std::string output = testsupport::readFile(dir / "output.mov");
    EXPECT_EQ(output.size(), c.expectedBytes);
    // This also holds for the cut input: ffmpeg's own decoding must give the same five pictures.
    enginedecoder::expectNearlyEqualBytes(output, testsupport::ffmpegRawYuv420p(input), c.tolerance);
    EXPECT_EQ(result.out, "") << "the tool prints nothing of its own";
}

// 86400 is the size of a 320x180 picture. When the size changes mid-stream, all 20 pictures count
// at the first size. Only the two inputs that need a pixel format conversion may differ, by up to
// 2 per byte.
INSTANTIATE_TEST_SUITE_P(
    Inputs, EngineOutput,
    testing::Values(EngineCase{"H264InMp4WithHeldBackPictures",
                               generated("in.mp4", "testsrc2=size=320x180:rate=25",
                                         {"-frames:v", "30", "-c:v", "libx264", "-bf", "3"}),
                               0, 30 * 86400, 0},
                    EngineCase{"AudioStreamFirst", audioStreamFirst, 0, 10 * 86400, 0},
                    EngineCase{"OddSize", oddSize, 0, 10 * yuv420FrameBytes(321, 181), 0},
                    EngineCase{"SizeChangesMidStream", sizeChangesMidStream, 0, 20 * 86400, 0},
                    EngineCase{"DecodingErrorKeepsEarlierPictures", cutInSixthPicture, kFailureStatus, 5 * 86400, 0},
                    EngineCase{"Yuv444Converted",
                               generated("444.mp4", "testsrc=size=321x181:rate=25",
                                         {"-frames:v", "10", "-c:v", "libx264", "-pix_fmt", "yuv444p"}),
                               0, 10 * yuv420FrameBytes(321, 181), 2},
                    EngineCase{"RgbConverted",
                               generated("rgb.mkv", "testsrc=size=321x181:rate=25",
                                         {"-frames:v", "10", "-c:v", "ffv1", "-pix_fmt", "bgr0"}),
                               0, 10 * yuv420FrameBytes(321, 181), 2}),
    [](const testing::TestParamInfo<EngineCase>& param) { return param.param.name; });

TEST(EngineFailure, MissingInputLeavesAnEmptiedOutput) {
    TempDir dir;
    // Old content shows that the output is truncated even though no input can be opened.
    testsupport::writeFile(dir / "output.mov", "left from an earlier run");
    const auto result = runEngine(dir.path(), {(dir / "missing.mp4").string()});
    EXPECT_EQ(result.exitCode, kFailureStatus);
    ASSERT_TRUE(fs::exists(dir / "output.mov"));
    EXPECT_EQ(fs::file_size(dir / "output.mov"), 0u);
}

TEST(EngineFailure, PathAsOrdinaryArgumentIsNotTheInput) {
    TempDir dir;
    const fs::path input = oddSize(dir);
    // Here argv[0] is the program's own path and the input comes second, as a shell would pass
    // them. The run must fail, which shows that the tool takes its input from argv[0].
    const auto result = runEngine(dir.path(), {testsupport::builtProgram("ZMTE"), input.string()});
    EXPECT_EQ(result.exitCode, kFailureStatus);
    EXPECT_EQ(fs::file_size(dir / "output.mov"), 0u);
}

TEST(EngineFailure, FullDiskIsAFailure) {
    TempDir dir;
    const fs::path input = oddSize(dir);
    fs::create_symlink("/dev/full", dir / "output.mov");
    const auto result = runEngine(dir.path(), {input.string()});
    EXPECT_EQ(result.exitCode, kFailureStatus);
}

// The disk fills in the sixth picture while later ones are still being decoded and converted.
TEST(EngineFailure, DiskFullMidStreamIsAFailureAndKeepsThePicturesBefore) {
    TempDir dir;
    const auto input = dir / "in.mp4";
    makeVideo(input, "testsrc2=size=320x180:rate=25", {"-frames:v", "40", "-c:v", "libx264"});
    // The reference is made before the limit is set, so the limit cannot cut it short.
    const std::string expected = testsupport::ffmpegRawYuv420p(input);
    ASSERT_FALSE(HasFailure());

    testsupport::ProcessResult result;
    {
        // The limit is 462000 bytes, 30000 into the sixth picture. The inner block ends its
        // lifetime right after the run.
        const testsupport::FileSizeLimit limit(5 * 86400 + 30000);  // inherited by the tool
        result = runEngine(dir.path(), {input.string()});
    }
    EXPECT_EQ(result.exitCode, kFailureStatus);
    const std::string output = testsupport::readFile(dir / "output.mov");
    ASSERT_GE(output.size(), 5u * 86400);
    ASSERT_LT(output.size(), 6u * 86400);
    // The output may stop anywhere from 432000 to 518399 bytes, so it is compared with an equally
    // long start of the reference. The comparison demands equal sizes first.
    enginedecoder::expectSameBytes(output, expected.substr(0, output.size()));
}

}  // namespace
