// The real repair tool run by the wizard's own code on damaged files: what the tool prints is
// what the wizard's parser understands, decided on by codes.
#include "Fixtures.h"
#include "ProcessRun.h"
#include "TempDir.h"
#include "workflow/RepairToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// What a row checks depends on its kind: the reason is read only for a refused file and the
// summary only for a written one.
struct ProtocolCase {
    const char* fixture;
    RepairToolOutcome::Kind kind;
    const char* reason;       // when unrecoverable
    bool needsReference;
    const char* summaryStart; // when written
};

// Runs the built tool once on the source and returns what the wizard's code made of its output.
// The reference is optional, and leaving it out sends a request without one.
RepairToolOutcome runTool(const fs::path& source, const fs::path& output, const QString& reference = QString()) {
    RepairToolRequest request;
    request.tool = QString::fromStdString(testsupport::builtProgram("ZMTR"));
    request.source = QString::fromStdString(source.string());
    request.reference = reference;
    request.output = QString::fromStdString(output.string());
    // Keeps the last percentage only. A written video must end at 100, so a later report below
    // that fails too; a refused file may stop anywhere.
    int lastProgress = -1;
    RepairToolOutcome outcome = RunRepairTool(request, [&](int percent) { lastProgress = percent; }, [] { return false; }, [] {});
    if (outcome.kind == RepairToolOutcome::Kind::Written) {
        EXPECT_EQ(lastProgress, 100);
    }
    return outcome;
}

TEST(RepairProtocolTest, TheWizardReadsWhatTheRealToolReports) {
    using Kind = RepairToolOutcome::Kind;
    const ProtocolCase cases[] = {
        {"healthy-mp4", Kind::Written, "", false, "No damage found: the video is saved as it is."},
        {"mkv-cut", Kind::Written, "", false, "Cut recording mended: "},
        {"avi-no-index", Kind::Written, "", false, "Index rebuilt: "},
        {"mp4-cut", Kind::Written, "", false, "Index rewritten: "},
        {"random-bytes", Kind::Unrecoverable, "not_media", false, ""},
        {"empty", Kind::Unrecoverable, "empty_file", false, ""},
        // no reference would let its pictures be found: the reason says so and asks for none
        {"mp4-vp9-no-index", Kind::Unrecoverable, "unsupported_codec", false, ""},
    };
    for (const ProtocolCase& test : cases) {
        SCOPED_TRACE(test.fixture);
        // A new folder for each row, so no file of an earlier row can lie beside the source.
        testsupport::TempDir work;
        const fs::path source = testsupport::makeRepairFixture(test.fixture, work.path());
        // An empty path means the fixture could not be made, and the tool would then be judged on
        // nothing.
        ASSERT_FALSE(source.empty());
        // The output keeps the source's extension, so "mkv-cut" is written to a file of the same
        // kind.
        const RepairToolOutcome outcome = runTool(source, work / ("out" + source.extension().string()));
        ASSERT_EQ(outcome.kind, test.kind) << outcome.message.toStdString();
        EXPECT_EQ(NeedsReferenceRecording(outcome), test.needsReference);
        if (test.kind == Kind::Unrecoverable) {
            EXPECT_EQ(outcome.reason.toStdString(), test.reason);
            EXPECT_FALSE(outcome.message.isEmpty());
            // A refusal has been checked in full here; the report read below is expected only of a
            // written video.
            continue;
        }
        ASSERT_TRUE(outcome.report);
        for (const RepairFinding& finding : outcome.report->findings) EXPECT_FALSE(finding.text.isEmpty()) << finding.code.toStdString();
        // The start alone is compared, because the text after the colon depends on the findings.
        EXPECT_TRUE(RepairSummaryLine(*outcome.report).startsWith(QString::fromLatin1(test.summaryStart)))
            << RepairSummaryLine(*outcome.report).toStdString();
        EXPECT_FALSE(RepairSummaryLine(*outcome.report).startsWith(QStringLiteral("Damage mended")));
    }
}

// An interrupted recording alone asks for a reference; given one, its index is rebuilt.
TEST(RepairProtocolTest, ANoIndexRecordingAsksForAReferenceByItsCode) {
    testsupport::TempDir work;
    const fs::path source = testsupport::makeRepairFixture("mp4-no-index", work / "camera");
    // Making the fixture can record a failure without ending this test, so it is checked here
    // before its files are used.
    ASSERT_FALSE(HasFailure());
    fs::create_directories(work / "alone");
    // The fixture puts same-camera.mp4 next to the damaged file. Moving the damaged one to a
    // folder of its own makes sure that the first run has no possible reference beside it.
    fs::rename(source, work / "alone" / source.filename());
    // The old path is no longer valid after the rename, so both runs use this one.
    const fs::path alone = work / "alone" / source.filename();

    const RepairToolOutcome refused = runTool(alone, work / "out.mp4");
    ASSERT_EQ(refused.kind, RepairToolOutcome::Kind::Unrecoverable) << refused.message.toStdString();
    EXPECT_EQ(refused.reason, QStringLiteral("no_index"));
    // The reason decides this: no_index asks for a reference, while unsupported_codec in the table
    // above does not.
    EXPECT_TRUE(NeedsReferenceRecording(refused));

    // The same damaged file again, with the reference as the only difference, so the new outcome
    // can come only from it.
    const RepairToolOutcome rebuilt =
        runTool(alone, work / "out.mp4", QString::fromStdString((work / "camera" / "same-camera.mp4").string()));
    ASSERT_EQ(rebuilt.kind, RepairToolOutcome::Kind::Written) << rebuilt.message.toStdString();
    ASSERT_TRUE(rebuilt.report);
    EXPECT_TRUE(RepairSummaryLine(*rebuilt.report).startsWith(QStringLiteral("Index rebuilt: ")))
        << RepairSummaryLine(*rebuilt.report).toStdString();
}

}  // namespace
