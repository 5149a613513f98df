// The keyboard focus under a window manager, as users have one: whenever a box or dialog of the
// wizard closes, the focus is back on the window below it, and the keys typed next do their work.
// The boxes and dialogs are the real ones, answered by keys; keys go wherever the focus is, as
// the keyboard's do.
#include "Fixtures.h"
#include "ManagedDisplay.h"
#include "TempDir.h"
#include "WizardProcess.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class FocusWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_desktop.ready());
        m_wizard = std::make_unique<WizardProcess>(m_home.path(), "focus", std::vector<std::string>{},
                                                   std::vector<std::string>{}, WizardProcess::Answers::Real);
        const std::optional<xdisplay::Window> frame = m_wizard->WaitForFrame();
        ASSERT_TRUE(frame);
        m_frame = *frame;
    }

    void TearDown() override {
        if (!m_wizard || !m_frame) return;
        m_wizard->Display().requestClose(m_frame);
        const std::optional<xdisplay::Window> question = WaitForWindowOver({m_frame});
        ASSERT_TRUE(question) << "no close question";
        ASSERT_TRUE(KeysTo(*question, "Return"));
        const testsupport::ProcessResult ended = m_wizard->WaitForExit();
        ASSERT_FALSE(ended.timedOut);
        EXPECT_EQ(ended.exitCode, 0) << ended.err;
    }

    // Types `keys` once `window` has the keyboard focus; false when it never gets it.
    [[nodiscard]] bool KeysTo(xdisplay::Window window, const std::string& keys) {
        if (!testsupport::waitUntil([&] { return m_wizard->Display().inputFocus() == window; }, kWindowWait)) {
            ADD_FAILURE() << "the focus is not on window " << window << " for " << keys;
            return false;
        }
        return RunTool({"xdotool", "key", keys});
    }

    // The one shown window of the wizard besides `below`, once exactly those are shown.
    std::optional<xdisplay::Window> WaitForWindowOver(const std::vector<xdisplay::Window>& below) {
        std::optional<xdisplay::Window> found;
        testsupport::waitUntil(
            [&] {
                const std::vector<xdisplay::Window> shown = m_wizard->VisibleWindows();
                if (shown.size() != below.size() + 1) return false;
                for (const xdisplay::Window window : shown)
                    if (std::find(below.begin(), below.end(), window) == below.end()) found = window;
                return found.has_value();
            },
            kWindowWait);
        return found;
    }

    // Chooses `file` in the real open dialog that Ctrl+O brings up over the frame.
    void Open(const std::filesystem::path& file) {
        ASSERT_TRUE(KeysTo(m_frame, "ctrl+o"));
        const std::optional<xdisplay::Window> dialog = WaitForWindowOver({m_frame});
        ASSERT_TRUE(dialog) << "Ctrl+O brought up no open dialog";
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_wizard->Display().inputFocus() == *dialog; }, kWindowWait));
        EXPECT_TRUE(RunTool({"xdotool", "type", "--delay", "20", file.string()}));
        ASSERT_TRUE(KeysTo(*dialog, "Return"));
        ASSERT_TRUE(m_wizard->WaitForVisibleWindows(1)) << "the open dialog stayed";
    }

    // Ctrl+O brings up the open dialog, which Esc closes.
    void OpenAndCancel(const std::string& when) {
        ASSERT_TRUE(KeysTo(m_frame, "ctrl+o"));
        const std::optional<xdisplay::Window> dialog = WaitForWindowOver({m_frame});
        ASSERT_TRUE(dialog) << "Ctrl+O brought up no open dialog " << when;
        ASSERT_TRUE(KeysTo(*dialog, "Escape"));
        ASSERT_TRUE(m_wizard->WaitForVisibleWindows(1));
    }

    // Ctrl+R with a source whose repair waits: the progress dialog, which stays until stopped.
    std::optional<xdisplay::Window> StartRepair() {
        if (!KeysTo(m_frame, "ctrl+r")) return std::nullopt;
        return WaitForWindowOver({m_frame});
    }

    const xdisplay::ManagedDisplay m_desktop;  // first: the wizard comes up on it
    const testsupport::TempDir m_home;
    std::unique_ptr<WizardProcess> m_wizard;
    xdisplay::Window m_frame = 0;
};

// The source is a FIFO that nothing writes: the repair job waits in its open until it is stopped.
TEST_F(FocusWindowTest, AfterTheStopQuestionOnTheProgressDialogTheKeysWorkAtOnce) {
    const std::filesystem::path held = m_home / "held.mp4";
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(Open(held));

    // Esc asks the stop question; Esc again answers No, and the progress dialog has the keys.
    const std::optional<xdisplay::Window> progress = StartRepair();
    ASSERT_TRUE(progress) << "Ctrl+R started no repair";
    ASSERT_TRUE(KeysTo(*progress, "Escape"));
    const std::optional<xdisplay::Window> question = WaitForWindowOver({m_frame, *progress});
    ASSERT_TRUE(question) << "no stop question";
    ASSERT_TRUE(KeysTo(*question, "Escape"));
    ASSERT_TRUE(m_wizard->WaitForVisibleWindows(2));

    // Yes: the progress dialog goes with the box, and the frame has the keys. Whether the window
    // manager kept a focus for it was a matter of chance, so it is tried again and again.
    std::optional<xdisplay::Window> shown = progress;
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 1) shown = StartRepair();
        ASSERT_TRUE(shown) << "Ctrl+R started no repair";
        ASSERT_TRUE(KeysTo(*shown, "Escape"));
        const std::optional<xdisplay::Window> stop = WaitForWindowOver({m_frame, *shown});
        ASSERT_TRUE(stop) << "no stop question";
        ASSERT_TRUE(KeysTo(*stop, "Return"));
        ASSERT_TRUE(m_wizard->WaitForVisibleWindows(1)) << "the stopped repair did not end";
    }
    ASSERT_NO_FATAL_FAILURE(OpenAndCancel("after the stop"));
}

// A recording without its index, alone in its folder: the repair tool finds no healthy recording
// beside it, and the wizard asks for one over the progress dialog.
TEST_F(FocusWindowTest, AfterTheNoIndexQuestionOnTheProgressDialogTheKeysWorkAtOnce) {
    const std::filesystem::path made = testsupport::makeRepairFixture("mp4-no-index-cut", m_home / "fixture");
    ASSERT_FALSE(made.empty());
    std::filesystem::create_directory(m_home / "camera");
    const std::filesystem::path recording = m_home / "camera" / "no-index.mp4";
    std::filesystem::rename(made, recording);
    ASSERT_NO_FATAL_FAILURE(Open(recording));

    // The tool gives up at once, so the progress dialog may be alone for too short a time to be
    // seen: the question is the later of the two windows over the frame (a client numbers its
    // windows in the order it makes them).
    ASSERT_TRUE(KeysTo(m_frame, "ctrl+r"));
    ASSERT_TRUE(m_wizard->WaitForVisibleWindows(3)) << "Ctrl+R brought up no repair with a question over it";
    xdisplay::Window question = 0;
    for (const xdisplay::Window window : m_wizard->VisibleWindows())
        if (window != m_frame) question = std::max(question, window);
    ASSERT_TRUE(KeysTo(question, "Escape"));  // No: the repair ends
    ASSERT_TRUE(m_wizard->WaitForVisibleWindows(1));
    ASSERT_NO_FATAL_FAILURE(OpenAndCancel("after the question"));
}

TEST_F(FocusWindowTest, AfterANoticeTheOpenDialogAndTheAboutBoxTheKeysWorkAtOnce) {
    // Repair without a source: a notice over the frame, closed with Enter.
    ASSERT_TRUE(KeysTo(m_frame, "ctrl+r"));
    const std::optional<xdisplay::Window> notice = WaitForWindowOver({m_frame});
    ASSERT_TRUE(notice) << "Ctrl+R brought up no notice";
    ASSERT_TRUE(KeysTo(*notice, "Return"));
    ASSERT_TRUE(m_wizard->WaitForVisibleWindows(1));

    ASSERT_NO_FATAL_FAILURE(OpenAndCancel("after the notice"));

    ASSERT_TRUE(KeysTo(m_frame, "alt+h"));
    EXPECT_TRUE(RunTool({"xdotool", "key", "a"}));
    const std::optional<xdisplay::Window> about = WaitForWindowOver({m_frame});
    ASSERT_TRUE(about) << "Help > About brought up no about box after the open dialog";
    ASSERT_TRUE(KeysTo(*about, "Escape"));
    ASSERT_TRUE(m_wizard->WaitForVisibleWindows(1));

    // Tab moves the focus to a page button, which shows its ring.
    const std::optional<xdisplay::Capture> before = m_wizard->Display().capture(m_frame);
    ASSERT_TRUE(before);
    ASSERT_TRUE(KeysTo(m_frame, "Tab"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_wizard->Display().capture(m_frame) != before; }, kWindowWait))
        << "Tab did nothing after the about box";
}

}  // namespace
