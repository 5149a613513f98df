// The repair tool's report and refusal lines as the wizard reads them, and the one line the save
// page shows for a report.
#include "workflow/RepairReport.h"

#include "RepairProtocol.h"

#include <gtest/gtest.h>

namespace {

// Feeds JSON text straight to ParseRepairReport and ParseRepairRefusal, with no repair run. A
// report that parses goes on to RepairSummaryLine, so the table of SummaryCase rows tests parsing
// and wording together, down to the comma in 1,204. Both parsers answer an input they cannot use
// with an empty optional, and the remaining tests list the inputs that must end that way. One test
// builds a report by hand from the finding codes in RepairProtocol.h, which ties the summaries to
// the tool's list.
struct SummaryCase {
    const char* json;
    QString line;
};

TEST(RepairReportTest, TheSummaryNamesTheRepairByItsCodesAndCountsWhatWasKept) {
    // The rows fix how the line is put together. The kind of repair goes by rank, not by the order
    // of findings: index_missing wins over a cut found earlier. The picture count is left out when
    // pictures_seen is 0. Tracks kept are the entries of streams, and they appear when fewer than
    // tracks_seen: 2 entries with 3 seen give "2 of 3 tracks kept". The noun follows the number
    // seen, so "0 of 1 track" is singular.
    const SummaryCase cases[] = {
        {R"({"verdict": "healthy", "findings": [], "streams": [{}, {}], "pictures": 1500, "pictures_seen": 1500, "tracks_seen": 2})",
         QStringLiteral("No damage found: the video is saved as it is.")},
        {R"({"verdict": "mended", "findings": [{"code": "index_missing", "text": "The index (moov) is missing."},
            {"code": "index_rebuilt", "text": "Index rebuilt from the data with reference a.mp4."}],
            "streams": [{}, {}], "pictures": 1204, "pictures_seen": 1210, "tracks_seen": 2})",
         QStringLiteral("Index rebuilt: 1,204 of 1,210 pictures kept.")},
        // The index is what was rebuilt, though the cut is found first.
        {R"({"verdict": "mended", "findings": [{"code": "cut", "text": "x"}, {"code": "index_missing", "text": "y"}],
            "streams": [{}], "pictures": 94, "pictures_seen": 94, "tracks_seen": 1})",
         QStringLiteral("Index rebuilt: 94 of 94 pictures kept.")},
        {R"({"verdict": "mended", "findings": [{"code": "index_past_end", "text": "x"}, {"code": "damaged_packets_dropped", "text": "y"}],
            "streams": [{}], "pictures": 88, "pictures_seen": 150, "tracks_seen": 1})",
         QStringLiteral("Index rewritten: 88 of 150 pictures kept.")},
        {R"({"verdict": "mended", "findings": [{"code": "cut", "text": "x"}], "streams": [{}], "pictures": 1234567,
            "pictures_seen": 1234567, "tracks_seen": 1})",
         QStringLiteral("Cut recording mended: 1,234,567 of 1,234,567 pictures kept.")},
        {R"({"verdict": "mended", "findings": [{"code": "damaged_packets_dropped", "text": "x"}, {"code": "read_problems", "text": "y"}],
            "streams": [{}], "pictures": 144, "pictures_seen": 150, "tracks_seen": 1})",
         QStringLiteral("Damaged parts removed: 144 of 150 pictures kept.")},
        // What the reader complained of has a line of its own; the words of the finding do not matter.
        {R"({"verdict": "mended", "findings": [{"code": "read_problems", "text": "Index rebuilt"}], "streams": [{}],
            "pictures": 1, "pictures_seen": 1, "tracks_seen": 1})",
         QStringLiteral("Reading problems passed over: 1 of 1 picture kept.")},
        {R"({"verdict": "mended", "findings": [{"code": "timestamps_mended", "text": "x"}], "streams": [{}], "pictures": 0,
            "pictures_seen": 0, "tracks_seen": 1})",
         QStringLiteral("Timestamps mended.")},
        // What was left out is counted.
        {R"({"verdict": "mended", "findings": [{"code": "index_rebuilt", "text": "x"}, {"code": "track_left_out", "text": "y"}],
            "streams": [{}, {}], "pictures": 120, "pictures_seen": 120, "tracks_seen": 3})",
         QStringLiteral("Index rebuilt: 120 of 120 pictures kept, 2 of 3 tracks kept.")},
        {R"({"verdict": "mended", "findings": [{"code": "track_left_out", "text": "x"}], "streams": [], "pictures": 0,
            "pictures_seen": 0, "tracks_seen": 1})",
         QStringLiteral("Tracks left out: 0 of 1 track kept.")},
        // A code this wizard does not know yet.
        {R"({"verdict": "mended", "findings": [{"code": "something_new", "text": "x"}], "streams": [{}], "pictures": 5,
            "pictures_seen": 6, "tracks_seen": 1})",
         QStringLiteral("Damage mended: 5 of 6 pictures kept.")},
    };
    for (const SummaryCase& test : cases) {
        SCOPED_TRACE(test.json);
        const std::optional<RepairReport> report = ParseRepairReport(test.json);
        // Ends the test at the first row that does not parse, because the next line dereferences
        // the optional and an empty one must not be read.
        ASSERT_TRUE(report);
        EXPECT_EQ(RepairSummaryLine(*report), test.line);
    }
}

// Every finding code the tool gives has a summary of its own, none the catch-all.
TEST(RepairReportTest, EveryFindingCodeHasItsOwnSummary) {
    for (const std::string_view code : repairprotocol::finding::kAll) {
        // The counts keep their defaults. The check needs them to add nothing to the line, as with
        // the zero counts of the timestamps_mended row above; otherwise the catch-all would read
        // differently from "Damage mended." and a code without a summary would pass unnoticed.
        RepairReport report;
        // The length is passed along because a string_view need not end in a null character.
        report.findings = {{QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())), QStringLiteral("x")}};
        EXPECT_NE(RepairSummaryLine(report), QStringLiteral("Damage mended.")) << code;
    }
}

TEST(RepairReportTest, AReportThatCannotBeReliedOnIsRefused) {
    // From the fourth row on, each has a single defect: a missing field, a wrong type, a finding
    // without its code or its text, a count of -1 or 1.5, or text after the closing brace. A count
    // is refused and not rounded, so 1.5 does not become 1.
    const char* const refused[] = {
        "",
        "progress 100",
        R"(["healthy"])",
        R"({"verdict": "mended", "findings": [], "streams": [], "pictures": 1, "tracks_seen": 1})",
        R"({"verdict": "mended", "findings": [], "streams": [], "pictures": 1, "pictures_seen": 1})",
        R"({"verdict": "mended", "findings": [], "pictures": 1, "pictures_seen": 1, "tracks_seen": 1})",
        R"({"verdict": "mended", "findings": "none", "streams": [], "pictures": 1, "pictures_seen": 1, "tracks_seen": 1})",
        R"({"verdict": "mended", "findings": ["Index rebuilt."], "streams": [], "pictures": 1, "pictures_seen": 1, "tracks_seen": 1})",
        R"({"verdict": "mended", "findings": [{"text": "x"}], "streams": [], "pictures": 1, "pictures_seen": 1, "tracks_seen": 1})",
        R"({"verdict": "mended", "findings": [{"code": "cut"}], "streams": [], "pictures": 1, "pictures_seen": 1, "tracks_seen": 1})",
        R"({"verdict": "mended", "findings": [], "streams": [], "pictures": -1, "pictures_seen": 1, "tracks_seen": 1})",
        R"({"verdict": "mended", "findings": [], "streams": [], "pictures": 1.5, "pictures_seen": 2, "tracks_seen": 1})",
        R"({"verdict": "mended", "findings": [], "streams": [], "pictures": 1, "pictures_seen": 1, "tracks_seen": 1} trailing)",
    };
    // EXPECT lets the loop go on after a failure, so one run names all the rows that were wrongly
    // accepted.
    for (const char* json : refused) EXPECT_FALSE(ParseRepairReport(json)) << json;
}

TEST(RepairReportTest, ARefusalGivesItsReasonCodeAndMessage) {
    const std::optional<RepairRefusal> refusal =
        ParseRepairRefusal(R"({"reason": "no_index", "message": "No index: the recording ends without its index."})");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, QStringLiteral("no_index"));
    EXPECT_EQ(refusal->message, QStringLiteral("No index: the recording ends without its index."));

    // Both fields must be there, and the reason must be a non-empty string. The plain sentence is
    // refused too, so an ordinary line of error output is not taken for a refusal.
    const char* const refused[] = {"", "No index: the recording ends without its index.", R"({"reason": "no_index"})",
                                   R"({"message": "x"})", R"({"reason": "", "message": "x"})", R"({"reason": 1, "message": "x"})"};
    for (const char* line : refused) EXPECT_FALSE(ParseRepairRefusal(line)) << line;
}

}  // namespace
