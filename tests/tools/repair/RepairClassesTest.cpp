// ZMTR on one damaged (or sound) file of each kind it mends, checked by decoding what it wrote
// and against ffmpeg's error-tolerant remux of the same file.
#include "RepairRun.h"

#include "RepairProtocol.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using repairtest::JsonValue;
using testsupport::TempDir;
namespace reason = repairprotocol::reason;

enum class Expect { Healthy, Mended, Unrecoverable };

struct RepairCase {
    std::string fixture;  // a make-fixtures case
    Expect expect;
    // Damage inside the stream (not only at its end) leaves pictures whose references are lost:
    // the decoder conceals and says so, for ours and the peer's output alike.
    bool damageInside = false;
    // The file ends inside a picture: the peer keeps what is left of it, ZMTR leaves it out.
    bool endsInsideAPicture = false;
    std::string_view reason = {};  // the code of an unrecoverable one
};

std::ostream& operator<<(std::ostream& out, const RepairCase& c) { return out << c.fixture; }

class RepairClasses : public testing::TestWithParam<RepairCase> {};

TEST_P(RepairClasses, WritesAPlayableFileOfTheSameKindWithAtLeastThePeersPictures) {
    const RepairCase& c = GetParam();
    TempDir work;
    const fs::path input = repairtest::makeFixture(c.fixture, work / "in");
    ASSERT_FALSE(HasFailure());
    const fs::path output = work / "in" / ("repaired" + input.extension().string());
    const std::string inputBytes = testsupport::readFile(input);

    const testsupport::ProcessResult repaired = repairtest::runRepair({input.string(), output.string()});

    EXPECT_EQ(testsupport::readFile(input), inputBytes) << "the input was written";
    if (c.expect == Expect::Unrecoverable) {
        EXPECT_EQ(repaired.exitCode, 1) << repaired.err;
        EXPECT_FALSE(fs::exists(output));
        // The reason for people, then the same as JSON with its code.
        EXPECT_EQ(std::count(repaired.err.begin(), repaired.err.end(), '\n'), 2) << repaired.err;
        const std::optional<JsonValue> refusal = repairtest::lastJsonLine(repaired.err);
        ASSERT_TRUE(refusal) << repaired.err;
        EXPECT_EQ(refusal->at("reason"), c.reason) << repaired.err;
        EXPECT_EQ(repaired.err.rfind(refusal->at("message").get<std::string>() + "\n", 0), 0u) << repaired.err;
        EXPECT_EQ(repairtest::folderEntries(work / "in"), std::vector<std::string>{input.filename().string()});
        return;
    }
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err;
    const std::optional<JsonValue> report = repairtest::lastJsonLine(repaired.out);
    ASSERT_TRUE(report) << repaired.out;
    EXPECT_EQ(report->at("verdict"), c.expect == Expect::Healthy ? "healthy" : "mended") << repaired.out;
    std::vector<std::string> expectedEntries = {input.filename().string(), output.filename().string()};
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(repairtest::folderEntries(work / "in"), expectedEntries) << "a temporary file was left behind";

    if (c.expect == Expect::Healthy) {
        EXPECT_EQ(testsupport::readFile(output), inputBytes);
    }
    EXPECT_EQ(repairtest::formatName(output), repairtest::formatName(input));
    EXPECT_EQ(repairtest::streamCount(output), repairtest::streamCount(input));
    EXPECT_EQ(static_cast<int>(report->at("streams").size()), repairtest::streamCount(input));
    // The container states the true duration (a cut file's header still claims the whole one).
    EXPECT_NEAR(repairtest::formatDuration(output), report->at("duration").get<double>(), 0.25) << repaired.out;

    const repairtest::DecodeRun decoded = repairtest::decodeAll(output);
    EXPECT_EQ(decoded.exitCode, 0) << decoded.errors;
    if (!c.damageInside) {
        EXPECT_EQ(decoded.errors, "");
    }

    const fs::path peer = work / ("peer" + input.extension().string());
    ASSERT_TRUE(repairtest::peerRemux(input, peer));
    // Never longer than the peer's output (TimeStampJumps below checks the times themselves).
    EXPECT_LE(repairtest::formatDuration(output), repairtest::formatDuration(peer) + 0.05);
    const long ours = repairtest::decodedPictures(output);
    EXPECT_GT(ours, 0);
    if (c.endsInsideAPicture) {
        EXPECT_EQ(ours + 1, repairtest::decodedPictures(peer));
    } else {
        EXPECT_GE(ours, repairtest::decodedPictures(peer));
    }
    EXPECT_GE(report->at("pictures").get<double>(), static_cast<double>(ours) * 0.9) << repaired.out;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RepairClasses,
    testing::Values(
        // sound files are copied as they are
        RepairCase{"healthy-mp4", Expect::Healthy}, RepairCase{"healthy-mkv", Expect::Healthy},
        RepairCase{"healthy-avi", Expect::Healthy}, RepairCase{"healthy-ts", Expect::Healthy},
        // MP4/MOV whose index points past the end or into zeroed or overwritten data
        RepairCase{"mp4-cut", Expect::Mended}, RepairCase{"mp4-zeroed", Expect::Mended, true},
        RepairCase{"mov-garbage", Expect::Mended, true}, RepairCase{"3gp-cut", Expect::Mended},
        RepairCase{"mp4-hevc-cut", Expect::Mended}, RepairCase{"mp4-subtitles-cut", Expect::Mended},
        RepairCase{"mp4-fragments-cut", Expect::Mended},
        // Matroska/WebM
        RepairCase{"mkv-cut", Expect::Mended}, RepairCase{"mkv-cluster-damaged", Expect::Mended, true},
        RepairCase{"webm-cut", Expect::Mended},
        // AVI
        RepairCase{"avi-cut", Expect::Mended}, RepairCase{"avi-no-index", Expect::Mended},
        RepairCase{"avi-index-damaged", Expect::Mended},
        // MPEG transport and program streams
        RepairCase{"ts-garbage", Expect::Mended, true}, RepairCase{"ts-cut", Expect::Mended, false, true},
        // cut where the next picture would begin: nothing is missing, so nothing is left out
        RepairCase{"ts-cut-between-pictures", Expect::Healthy},
        RepairCase{"m2ts-holes", Expect::Mended, true},
        // the peer keeps the cut picture but drops the whole one before it, in the PES the cut flags corrupt
        RepairCase{"mpg-cut", Expect::Mended},
        RepairCase{"vob-garbage", Expect::Mended, true},
        // FLV, ASF/WMV
        RepairCase{"flv-cut", Expect::Mended}, RepairCase{"wmv-cut", Expect::Mended, true},
        RepairCase{"wmv-no-index", Expect::Mended},
        // one time stamp far from the rest
        RepairCase{"wmv-timestamp-jump", Expect::Mended}, RepairCase{"mkv-timecode-jump", Expect::Mended},
        // anything else libavformat reads
        RepairCase{"nut-garbage", Expect::Mended, true},
        // nothing to recover
        RepairCase{"random-bytes", Expect::Unrecoverable, false, false, reason::kNotMedia},
        RepairCase{"empty", Expect::Unrecoverable, false, false, reason::kEmptyFile},
        RepairCase{"text", Expect::Unrecoverable, false, false, reason::kNotMedia}),
    [](const testing::TestParamInfo<RepairCase>& param) {
        std::string name = param.param.fixture;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// ZMTR on the fixture `name` made in `work`, writing repaired.EXT beside it.
struct RepairedFixture {
    fs::path input, output;
    testsupport::ProcessResult run;
};

RepairedFixture repairFixture(const std::string& name, const TempDir& work) {
    RepairedFixture repaired;
    repaired.input = repairtest::makeFixture(name, work / "in");
    repaired.output = work / ("repaired" + repaired.input.extension().string());
    if (!repaired.input.empty()) repaired.run = repairtest::runRepair({repaired.input.string(), repaired.output.string()});
    return repaired;
}

// A program stream cut where a picture begins: the demuxer flags all its last PES held as
// corrupt, yet every picture before the cut is whole and is kept.
TEST(CutBetweenPictures, KeepsEveryWholePicture) {
    TempDir work;
    const auto [input, output, repaired] = repairFixture("mpg-cut-between-pictures", work);
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err;

    // Each MPEG-2 picture starts with its own start code; the cut is at one.
    const std::string bytes = testsupport::readFile(input);
    const std::string pictureStart("\0\0\1\0", 4);
    long whole = 0;
    for (std::size_t at = bytes.find(pictureStart); at != std::string::npos; at = bytes.find(pictureStart, at + 1)) ++whole;
    EXPECT_EQ(repairtest::decodedPictures(output), whole);
    EXPECT_EQ(repairtest::decodeAll(output).errors, "");
}

// Recordings the tool once crashed on or refused though it had mended them: an own index whose
// size table gives one size for all pictures (and no list of them), with bytes pushed into its
// data, so the tables are realigned and read with that one size; a rebuilt PCM recording whose
// pictures go on after the damage before the sound does (its gap filled with silence).
TEST(OnceRefusedRecordings, AreMendedByTheTool) {
    for (const char* name : {"mp4-own-index-junk-one-size", "mov-pcm-no-index-zeroed"}) {
        SCOPED_TRACE(name);
        TempDir work;
        const auto [input, output, repaired] = repairFixture(name, work);
        ASSERT_EQ(repaired.exitCode, 0) << repaired.err;
        const std::optional<JsonValue> report = repairtest::lastJsonLine(repaired.out);
        ASSERT_TRUE(report) << repaired.out;
        EXPECT_EQ(report->at("verdict"), "mended");
        EXPECT_GT(report->at("pictures").get<long>(), 0);
        EXPECT_EQ(repairtest::decodedPictures(output), report->at("pictures").get<long>());
        EXPECT_EQ(repairtest::decodeAll(output).exitCode, 0);
    }
}

// Each packet's presentation time in seconds, per stream, in the file's order.
std::vector<std::vector<double>> packetTimes(const fs::path& file) {
    testsupport::ProcessLaunch launch;
    launch.executable = "/usr/bin/ffprobe";
    launch.argv = {"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv=p=0", file.string()};
    const testsupport::ProcessResult probed = testsupport::runProcess(launch);
    std::vector<std::vector<double>> times;
    std::istringstream lines(probed.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        const auto stream = static_cast<std::size_t>(std::stoul(line.substr(0, comma)));
        if (times.size() <= stream) times.resize(stream + 1);
        times[stream].push_back(std::strtod(line.c_str() + comma + 1, nullptr));
    }
    return times;
}

class TimeStampJumps : public testing::TestWithParam<std::string> {};

// Every picture and sound frame keeps the time it had before the stamp was damaged, within
// one picture's duration: the stamps after the jump are moved back, neither followed nor squeezed.
TEST_P(TimeStampJumps, PutEveryPacketBackAtItsTimeInTheUndamagedClip) {
    TempDir work;
    const fs::path input = repairtest::makeFixture(GetParam(), work / "in", {{"KEEP_ORIGINAL", "1"}});
    ASSERT_FALSE(HasFailure());
    const fs::path output = work / ("repaired" + input.extension().string());
    const testsupport::ProcessResult repaired = repairtest::runRepair({input.string(), output.string()});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err;
    const std::optional<JsonValue> report = repairtest::lastJsonLine(repaired.out);
    ASSERT_TRUE(report) << repaired.out;
    const JsonValue& findings = (*report)["findings"];
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [](const JsonValue& f) { return f["code"] == "timestamps_rebased"; }))
        << repaired.out;

    constexpr double kPicture = 1.0 / 25;
    const std::vector<std::vector<double>> original = packetTimes(input.string() + ".original");
    const std::vector<std::vector<double>> mended = packetTimes(output);
    ASSERT_EQ(mended.size(), original.size());
    for (std::size_t stream = 0; stream < original.size(); ++stream) {
        ASSERT_EQ(mended[stream].size(), original[stream].size()) << "stream " << stream;
        double worst = 0;
        for (std::size_t i = 0; i < original[stream].size(); ++i) worst = std::max(worst, std::abs(mended[stream][i] - original[stream][i]));
        EXPECT_LT(worst, kPicture) << "stream " << stream;
    }
    EXPECT_EQ(repairtest::decodeAll(output).errors, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, TimeStampJumps, testing::Values("wmv-timestamp-jump", "mkv-timecode-jump"),
                         [](const testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
