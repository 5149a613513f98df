// Real processes of the program: one instance at a time, a later launch that hands its file to
// the running one, and the file on the command line.
#include "ManagedDisplay.h"
#include "TempDir.h"
#include "WizardProcess.h"

#include <algorithm>
#include <thread>
#include <csignal>
#include <gtest/gtest.h>

namespace {
const std::string kAnotherInstanceLog = "message 0x40 Another instance of the application is already running.\n";
const std::string kCloseQuestionLog = "message 0x24  Are you sure,close the application?\n";

// The windows a window-manager property of the screen lists, in its order.
std::vector<xdisplay::Window> rootWindowList(const std::string& property) {
    std::string out;
    EXPECT_TRUE(RunTool({"xprop", "-root", property}, &out));
    std::vector<xdisplay::Window> windows;
    for (std::size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
        windows.push_back(std::stoul(out.substr(at), nullptr, 16));
    return windows;
}

// The window the window manager made active.
xdisplay::Window activeWindow() {
    const std::vector<xdisplay::Window> active = rootWindowList("_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
}

// Whether `upper` lies above `lower` in the window manager's stacking order (bottom to top).
bool liesAbove(xdisplay::Window upper, xdisplay::Window lower) {
    const std::vector<xdisplay::Window> stacking = rootWindowList("_NET_CLIENT_LIST_STACKING");
    const auto place = [&](xdisplay::Window window) { return std::find(stacking.begin(), stacking.end(), window); };
    return place(upper) != stacking.end() && place(lower) != stacking.end() && place(upper) > place(lower);
}

// The window's picture once it has stopped changing.
std::optional<xdisplay::Capture> settledCapture(WizardProcess& wizard, xdisplay::Window window) {
    std::optional<xdisplay::Capture> last = wizard.Display().capture(window);
    testsupport::waitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::optional<xdisplay::Capture> now = wizard.Display().capture(window);
            const bool settled = now == last;
            last = std::move(now);
            return settled;
        },
        kWindowWait);
    return last;
}

// A later launch that hands over and ends at once, with no box and no window of its own.
void expectHandedOver(WizardProcess& later) {
    const testsupport::ProcessResult ended = later.WaitForExit();
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_EQ(later.AnswersLog(), "");
}
}  // namespace

TEST(SingleInstanceTest, ALaterLaunchOfAnotherUserEndsWithTheMessageUntilTheFirstHasGone) {
    // Each instance has a TMPDIR of its own: the marker does not follow it.
    const testsupport::TempDir home;
    {
        WizardProcess first(home.path(), "first", {});
        ASSERT_TRUE(first.WaitForFrame());

        // Another user's launch: its runtime folder has no socket of this user's instance.
        WizardProcess second(home.path(), "second", {}, {}, WizardProcess::Answers::Scripted, home / "another user");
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

TEST(SingleInstanceTest, ALaterLaunchOfThisUserHandsOverItsFileAndBringsTheRunningWizardForward) {
    const xdisplay::ManagedDisplay screen;  // focus and stacking as a window manager keeps them
    ASSERT_TRUE(screen.ready());
    const testsupport::TempDir home;
    const testsupport::TempDir elsewhere;  // another program folder: an instance of its own
    const std::filesystem::path video = home / "clip.mp4";
    testsupport::writeFile(video, "not really a video, but named like one");
    WizardProcess first(home.path(), "first", {"ok", "yes"});
    const std::optional<xdisplay::Window> frame = first.WaitForFrame();
    ASSERT_TRUE(frame);
    WizardProcess cover(elsewhere.path(), "cover", {"yes"});
    const std::optional<xdisplay::Window> covering = cover.WaitForFrame();
    ASSERT_TRUE(covering);
    // The other program, started last, is active and lies on top.
    ASSERT_TRUE(testsupport::waitUntil([&] { return activeWindow() == *covering; }, kWindowWait));
    ASSERT_TRUE(liesAbove(*covering, *frame));

    // Without a file: the running wizard only comes forward, and is made active.
    WizardProcess bare(home.path(), "bare", {});
    expectHandedOver(bare);
    EXPECT_TRUE(testsupport::waitUntil([&] { return activeWindow() == *frame; }, kWindowWait));
    EXPECT_TRUE(liesAbove(*frame, *covering));

    // With a file, made absolute from the later launch's own folder: taken as if dropped, after the
    // checks of a drop (a missing file gets the box Open gives it).
    const std::optional<xdisplay::Capture> before = settledCapture(first, *frame);
    ASSERT_TRUE(before);
    WizardProcess gone(home.path(), "gone", {}, {(home / "gone.mp4").string()});
    expectHandedOver(gone);
    WizardProcess withFile(home.path(), "with-file", {}, {video.string()});
    expectHandedOver(withFile);
    EXPECT_TRUE(testsupport::waitUntil([&] { return first.Display().capture(*frame) != before; }, kWindowWait))
        << "the page does not show the file";
    first.Screenshot(*frame, "handed-over");

    for (WizardProcess* wizard : {&first, &cover}) {
        wizard->Display().requestClose(*wizard->WaitForFrame());
        ASSERT_EQ(wizard->WaitForExit().exitCode, 0);
    }
    EXPECT_EQ(first.AnswersLog(), "message 0x30 " + (home / "gone.mp4").string() + " file does not exists.\n" + kCloseQuestionLog);
}

TEST(SingleInstanceTest, AFileOnTheCommandLineIsTakenAsOpenTakesItAndEntersTheRecentFileList) {
    const testsupport::TempDir home;
    const std::filesystem::path video = home / "clip.mp4";
    testsupport::writeFile(video, "x");
    {
        WizardProcess wizard(home.path(), "with-file", {"yes"}, {video.string()});
        const std::optional<xdisplay::Window> frame = wizard.WaitForFrame();
        ASSERT_TRUE(frame);
        wizard.Display().requestClose(*frame);
        ASSERT_EQ(wizard.WaitForExit().exitCode, 0);
        EXPECT_EQ(wizard.AnswersLog(), kCloseQuestionLog);
    }
    const std::string settings = testsupport::readFile(home / "config" / "Orvane Video Repair" / "Orvane Video Repair.conf");
    EXPECT_NE(settings.find("[Recent%20File%20List]\nFile1=" + video.string() + "\n"), std::string::npos) << settings;

    // A missing file gets Open's box, and the wizard starts without a source.
    WizardProcess missing(home.path(), "missing-file", {"ok", "yes"}, {(home / "gone.mp4").string()});
    const std::optional<xdisplay::Window> frame = missing.WaitForFrame();
    ASSERT_TRUE(frame);
    missing.Display().requestClose(*frame);
    const testsupport::ProcessResult ended = missing.WaitForExit();
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(missing.AnswersLog(), "message 0x30 " + (home / "gone.mp4").string() + " file does not exists.\n" + kCloseQuestionLog);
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
