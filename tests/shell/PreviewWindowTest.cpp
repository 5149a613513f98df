// Preview with the real player on the X display: while it plays, the wizard repaints where the
// player's window lay, and what is clicked on the wizard meanwhile never runs.
#include "Fixtures.h"
#include "TempDir.h"
#include "WizardProcess.h"
#include "WizardScreen.h"

#include <gtest/gtest.h>

TEST(PreviewWindowTest, WhileThePlayerPlaysTheWizardRepaintsAndWhatIsClickedNeverRuns) {
    const testsupport::TempDir home;
    const std::filesystem::path clip = home / "clip.mp4";
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=60", "-c:v", "mpeg4",
                                        clip.string()}));
    WizardProcess wizard(home.path(), "preview", {"choose " + clip.string(), "yes"});
    const std::optional<xdisplay::Window> frame = wizard.WaitForFrame();
    ASSERT_TRUE(frame);
    std::optional<PageArea> page;
    testsupport::waitUntil(
        [&] {
            const std::optional<xdisplay::Capture> shown = wizard.Display().capture(*frame);
            page = shown ? findPageArea(*shown) : std::nullopt;
            return page.has_value();
        },
        kWindowWait);
    ASSERT_TRUE(page);
    const int cx = page->width, cy = page->height, top = page->top;
    // The pointer rests on the page's plain background, so that no button shows its hover picture.
    const auto parkPointer = [&] {
        EXPECT_TRUE(RunTool({"xdotool", "mousemove", "--sync", "--window", std::to_string(*frame), "5",
                             std::to_string(top + cy - 10)}));
    };

    // The source chosen and repaired (a healthy clip: the save page follows at once).
    wizard.Click(cx / 11 + 40 + 75, top + cy / 6 + 20 + 75);
    wizard.Click(125 + 65, top + 295 + 18);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const std::optional<xdisplay::Capture> now = wizard.Display().capture(*frame);
            return now && showsSavePage(*now, *page) && wizard.VisibleWindows().size() == 1;
        },
        kWindowWait));
    parkPointer();
    std::optional<xdisplay::Capture> savePage;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const std::optional<xdisplay::Capture> before = savePage;
            savePage = wizard.Display().capture(*frame);
            return savePage && savePage == before;  // settled
        },
        kWindowWait));

    // Preview: the player comes up in the middle of the screen, over the wizard.
    const int x0 = cx / 2 - 260, y0 = top + cy / 2 - 10 + 30;
    wizard.Click(x0 + 193 + 66, y0);
    const std::optional<xdisplay::Window> player = wizard.Display().waitForWindow("Video_Player", kWindowWait);
    ASSERT_TRUE(player) << "no player window";
    // Moved aside, it uncovers the wizard, which paints the page there again; Back and Save are
    // clicked meanwhile.
    EXPECT_TRUE(RunTool({"xdotool", "windowmove", "--sync", std::to_string(*player), "0", "0"}));
    wizard.Click(x0 + 66, y0);
    wizard.Click(x0 + 386 + 66, y0);
    parkPointer();
    EXPECT_TRUE(testsupport::waitUntil([&] { return wizard.Display().capture(*frame) == savePage; }, kWindowWait))
        << "the wizard shows something else than its page while the player plays";
    wizard.Screenshot(*frame, "preview-while-playing");

    wizard.Display().requestClose(*player);
    // About by its keys, and Esc: by the time its box has come and gone, anything queued before
    // has run. Keys typed before the preview has noticed the player's end are dropped, so they are
    // typed until the box comes.
    const auto aboutShows = [&] {
        wizard.Type(*frame, "alt+h");
        wizard.Type(*frame, "a");
        return testsupport::waitUntil([&] { return wizard.VisibleWindows().size() == 2; }, std::chrono::seconds(1));
    };
    ASSERT_TRUE(testsupport::waitUntil(aboutShows, kWindowWait)) << "no about box after the player ended";
    for (const xdisplay::Window window : wizard.VisibleWindows())
        if (window != *frame) wizard.Type(window, "Escape");
    ASSERT_TRUE(wizard.WaitForVisibleWindows(1));
    parkPointer();
    EXPECT_TRUE(testsupport::waitUntil([&] { return wizard.Display().capture(*frame) == savePage; }, kWindowWait))
        << "Back ran after the player ended";

    wizard.Display().requestClose(*frame);
    const testsupport::ProcessResult ended = wizard.WaitForExit();
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    // Save would have asked for a destination first.
    EXPECT_EQ(wizard.AnswersLog(), "message 0x24  Are you sure,close the application?\ndialog open\n");
}
