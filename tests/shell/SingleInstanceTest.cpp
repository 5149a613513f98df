// Real processes of the program: one instance at a time, and the command line's document.
#include "TempDir.h"
#include "WizardProcess.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {
const std::string kAnotherInstanceLog = "message 0x40 Another instance of the application is already running.\n";
const std::string kCloseQuestionLog = "message 0x24  Are you sure,close the application?\n";
}  // namespace

TEST(SingleInstanceTest, SecondInstanceEndsWithTheMessageUntilTheFirstHasGone) {
    // Each instance has a TMPDIR of its own: the marker does not follow it.
    const testsupport::TempDir home;
    {
        WizardProcess first(home.path(), "first", {});
        ASSERT_TRUE(first.WaitForFrame());

        WizardProcess second(home.path(), "second", {});
        const testsupport::ProcessResult ended = second.WaitForExit();
        ASSERT_FALSE(ended.timedOut);
        EXPECT_EQ(ended.exitCode, 0);
        EXPECT_EQ(second.AnswersLog(), kAnotherInstanceLog);  // and no frame, no dialog

        // A crash releases the marker as well.
        first.Process().kill(SIGKILL);
        EXPECT_EQ(first.WaitForExit().termSignal, SIGKILL);
    }
    for (const char* name : {"after-crash", "after-close"}) {
        WizardProcess next(home.path(), name, {"yes"});
        const std::optional<xdisplay::Window> frame = next.WaitForFrame();
        ASSERT_TRUE(frame) << name;
        next.Display().requestClose(*frame);  // the close box
        const testsupport::ProcessResult ended = next.WaitForExit();
        ASSERT_FALSE(ended.timedOut) << name;
        EXPECT_EQ(ended.exitCode, 0) << name;
        EXPECT_EQ(next.AnswersLog(), kCloseQuestionLog) << name;
    }
}

TEST(SingleInstanceTest, DocumentOnTheCommandLineEntersTheRecentFileList) {
    const testsupport::TempDir home;
    const std::filesystem::path document = home / "notes.txt";
    testsupport::writeFile(document, "x");
    {
        WizardProcess wizard(home.path(), "with-document", {"yes"}, {document.string()});
        const std::optional<xdisplay::Window> frame = wizard.WaitForFrame();
        ASSERT_TRUE(frame);
        wizard.Display().requestClose(*frame);
        ASSERT_EQ(wizard.WaitForExit().exitCode, 0);
    }
    const std::string settings = testsupport::readFile(home / "config" / "Orvane Video Repair" / "Orvane Video Repair.conf");
    EXPECT_NE(settings.find("[Recent%20File%20List]\nFile1=" + document.string() + "\n"), std::string::npos) << settings;

    WizardProcess missing(home.path(), "missing-document", {}, {(home / "gone.mp4").string()});
    const testsupport::ProcessResult ended = missing.WaitForExit();
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(missing.AnswersLog(), "message 0x30 " + (home / "gone.mp4").string() + "\\nFailed to open document.\n");
}

TEST(SingleInstanceTest, AnswersThatCannotBeReadEndStartUpWithAMessage) {
    const testsupport::TempDir home;
    testsupport::ProcessLaunch launch;
    launch.executable = testsupport::builtProgram("orvane-video-repair");
    launch.argv = {launch.executable};
    launch.extraEnv = {{"ORVANE_SCRIPTED_ANSWERS", (home / "no such folder" / "answers").string()},
                       {"XDG_CONFIG_HOME", home.path().string()},
                       {"ORVANE_TEST_INSTANCE_FOLDER", TestInstanceFolder(home.path())}};
    launch.removeEnv = {"QT_QPA_PLATFORM"};
    // Without the answers nothing could ever answer the close question: the program must not come up.
    const testsupport::ProcessResult ended = testsupport::runProcess(launch, kWindowWait);
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_NE(ended.err.find("Scripted answers: cannot read " + (home / "no such folder" / "answers").string()), std::string::npos)
        << ended.err;
}
