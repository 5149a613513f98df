// A damaged input goes from its judging to the remux: on the judging's own opening where the
// damage shows before the first packet, on an opening of its own where it shows later. Either
// way the packets written and the report are a fresh remux's.
#include "CopyOrRemux.h"
#include "Fixtures.h"
#include "ReportJson.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report, and every packet of the file written with its times, sizes and checksum (the
// Matroska writer's random identifiers aside, the files are the same).
struct Written {
    std::string report;
    std::string packets;
};

template <typename Repair>
Written written(const fs::path& output, Repair repair) {
    Written result;
    {
        zmtr::TempOutput file(output, 0644);
        const zmtr::RemuxResult remux = repair(file);
        EXPECT_TRUE(remux.wroteOutput);
        result.report = zmtr::ReportJson(remux.report);
        file.commit({});
    }
    const fs::path packets = output.string() + ".crc";
    EXPECT_TRUE(testsupport::runFfmpeg({"-i", output.string(), "-map", "0", "-c", "copy", "-f", "framecrc", packets.string()}));
    result.packets = textOf(packets);
    return result;
}

TEST(CopyOrRemux, ADamagedInputIsWrittenAsAFreshRemuxWhereverItsDamageShows) {
    struct Case {
        const char* fixture;
        const char* where;
    };
    const Case cases[] = {
        {"ts-garbage", "while it is probed"},
        {"mkv-cut", "in its container's structures"},
        {"ts-cut", "only at its end, after the judging read every packet"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.fixture) + ": damage " + test.where);
        testsupport::TempDir dir;
        const fs::path input = testsupport::makeRepairFixture(test.fixture, dir.path());
        ASSERT_FALSE(input.empty());
        const std::string extension = input.extension().string();
        const Written fresh = written(dir / ("fresh" + extension), [&](zmtr::TempOutput& file) {
            return zmtr::TolerantRemux(input, file, {});
        });
        for (const bool copySound : {true, false}) {
            SCOPED_TRACE(copySound ? "copying beside the judging" : "judging only");
            const Written judged = written(dir / ("judged" + extension), [&](zmtr::TempOutput& file) {
                return zmtr::CopyOrRemux(input, file, {}, copySound);
            });
            EXPECT_NE(fresh.report.find("\"findings\":[{"), std::string::npos) << fresh.report;
            EXPECT_EQ(judged.report, fresh.report);
            EXPECT_NE(judged.packets.find(", 0x"), std::string::npos) << judged.packets;
            EXPECT_EQ(judged.packets, fresh.packets);
        }
    }
}

}  // namespace
