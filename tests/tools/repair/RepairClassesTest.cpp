// ZMTR on one damaged (or sound) file of each kind it mends, checked by decoding what it wrote
// and against ffmpeg's error-tolerant remux of the same file.
#include "RepairRun.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using repairtest::JsonValue;
using testsupport::TempDir;

enum class Expect { Healthy, Mended, Unrecoverable };

struct RepairCase {
    std::string fixture;  // a make-fixtures case
    Expect expect;
    // Damage inside the stream (not only at its end) leaves pictures whose references are lost:
    // the decoder conceals and says so, for ours and the peer's output alike.
    bool damageInside = false;
    // The file ends inside a picture: the peer keeps what is left of it, ZMTR leaves it out.
    bool endsInsideAPicture = false;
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
        EXPECT_EQ(std::count(repaired.err.begin(), repaired.err.end(), '\n'), 1) << repaired.err;
        EXPECT_EQ(repairtest::folderEntries(work / "in"), std::vector<std::string>{input.filename().string()});
        return;
    }
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err;
    const std::optional<JsonValue> report = repairtest::lastJsonLine(repaired.out);
    ASSERT_TRUE(report) << repaired.out;
    EXPECT_EQ((*report)["verdict"].text, c.expect == Expect::Healthy ? "healthy" : "mended") << repaired.out;
    std::vector<std::string> expectedEntries = {input.filename().string(), output.filename().string()};
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(repairtest::folderEntries(work / "in"), expectedEntries) << "a temporary file was left behind";

    if (c.expect == Expect::Healthy) {
        EXPECT_EQ(testsupport::readFile(output), inputBytes);
    }
    EXPECT_EQ(repairtest::formatName(output), repairtest::formatName(input));
    EXPECT_EQ(repairtest::streamCount(output), repairtest::streamCount(input));
    EXPECT_EQ(static_cast<int>((*report)["streams"].items.size()), repairtest::streamCount(input));
    // The container states the true duration (a cut file's header still claims the whole one).
    EXPECT_NEAR(repairtest::formatDuration(output), (*report)["duration"].number, 0.25) << repaired.out;

    const repairtest::DecodeRun decoded = repairtest::decodeAll(output);
    EXPECT_EQ(decoded.exitCode, 0) << decoded.errors;
    if (!c.damageInside) {
        EXPECT_EQ(decoded.errors, "");
    }

    const fs::path peer = work / ("peer" + input.extension().string());
    ASSERT_TRUE(repairtest::peerRemux(input, peer));
    const long ours = repairtest::decodedPictures(output);
    EXPECT_GT(ours, 0);
    if (c.endsInsideAPicture) {
        EXPECT_EQ(ours + 1, repairtest::decodedPictures(peer));
    } else {
        EXPECT_GE(ours, repairtest::decodedPictures(peer));
    }
    EXPECT_GE((*report)["pictures"].number, static_cast<double>(ours) * 0.9) << repaired.out;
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
        RepairCase{"m2ts-holes", Expect::Mended, true}, RepairCase{"mpg-cut", Expect::Mended, false, true},
        RepairCase{"vob-garbage", Expect::Mended, true},
        // FLV, ASF/WMV
        RepairCase{"flv-cut", Expect::Mended}, RepairCase{"wmv-cut", Expect::Mended, true},
        RepairCase{"wmv-no-index", Expect::Mended},
        // anything else libavformat reads
        RepairCase{"nut-garbage", Expect::Mended, true},
        // nothing to recover
        RepairCase{"random-bytes", Expect::Unrecoverable}, RepairCase{"empty", Expect::Unrecoverable},
        RepairCase{"text", Expect::Unrecoverable}),
    [](const testing::TestParamInfo<RepairCase>& param) {
        std::string name = param.param.fixture;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
