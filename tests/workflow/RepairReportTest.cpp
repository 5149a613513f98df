// The one line the save page shows for a repair tool's report.
#include "workflow/RepairReport.h"

#include <gtest/gtest.h>

namespace {

struct SummaryCase {
    const char* json;
    QString line;
};

TEST(RepairReportTest, TheSummaryNamesTheRepairAndCountsThePicturesWithSeparators) {
    const SummaryCase cases[] = {
        {R"({"verdict": "healthy", "findings": [], "pictures": 1500, "pictures_seen": 1500})",
         QStringLiteral("No damage found: the video is saved as it is.")},
        {R"({"verdict": "mended", "findings": ["The index (moov) is missing.", "Index rebuilt from the data with reference a.mp4."],
            "pictures": 1204, "pictures_seen": 1210})",
         QStringLiteral("Index rebuilt: 1,204 of 1,210 pictures kept.")},
        // The index is what was rebuilt, though the cut is found first.
        {R"({"verdict": "mended", "findings": ["The file is cut: a RIFF chunk runs past its end.", "The index is missing."],
            "pictures": 94, "pictures_seen": 94})",
         QStringLiteral("Index rebuilt: 94 of 94 pictures kept.")},
        {R"({"verdict": "mended", "findings": ["The index points past the end of the file (184 entries).", "Dropped 1 damaged audio packets."],
            "pictures": 88, "pictures_seen": 150})",
         QStringLiteral("Index rewritten: 88 of 150 pictures kept.")},
        {R"({"verdict": "mended", "findings": ["The file is shorter than its header says: it is cut, or its index is lost."],
            "pictures": 1234567, "pictures_seen": 1234567})",
         QStringLiteral("Cut recording mended: 1,234,567 of 1,234,567 pictures kept.")},
        {R"({"verdict": "mended", "findings": ["Dropped 6 damaged video packets.", "The reader reported 12 problems, first: x"],
            "pictures": 144, "pictures_seen": 150})",
         QStringLiteral("Damaged parts removed: 144 of 150 pictures kept.")},
        {R"({"verdict": "mended", "findings": ["The reader reported 1 problems, first: File ended prematurely"],
            "pictures": 1, "pictures_seen": 1})",
         QStringLiteral("Damage mended: 1 of 1 picture kept.")},
        {R"({"verdict": "mended", "findings": ["Made the timestamps of 3 audio packets rise."], "pictures": 0, "pictures_seen": 0})",
         QStringLiteral("Timestamps mended.")},
    };
    for (const SummaryCase& test : cases) {
        SCOPED_TRACE(test.json);
        const std::optional<RepairReport> report = ParseRepairReport(test.json);
        ASSERT_TRUE(report);
        EXPECT_EQ(RepairSummaryLine(*report), test.line);
    }
}

TEST(RepairReportTest, AReportThatCannotBeReliedOnIsRefused) {
    const char* const refused[] = {
        "",
        "progress 100",
        R"(["healthy"])",
        R"({"verdict": "mended", "findings": [], "pictures": 1})",
        R"({"verdict": "mended", "findings": "none", "pictures": 1, "pictures_seen": 1})",
        R"({"verdict": "mended", "findings": [], "pictures": -1, "pictures_seen": 1})",
        R"({"verdict": "mended", "findings": [], "pictures": 1.5, "pictures_seen": 2})",
        R"({"verdict": "mended", "findings": [], "pictures": 1, "pictures_seen": 1} trailing)",
    };
    for (const char* json : refused) EXPECT_FALSE(ParseRepairReport(json)) << json;
}

}  // namespace
