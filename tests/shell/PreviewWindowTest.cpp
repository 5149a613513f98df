// Preview with the real player on an X display with a window manager: while it plays, the wizard's
// page lies greyed, repainted where the player's window lay; no button lights up under the
// pointer, what is clicked never runs, and a click brings the player to the front.
#include "Fixtures.h"
#include "ManagedDisplay.h"
#include "TempDir.h"
#include "WizardProcess.h"
#include "WizardScreen.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// The lettering in the page's pictures comes out up to 4 levels different from one paint to the
// next, so pixels are compared with some room.
bool near(std::uint32_t a, std::uint32_t b) {
    for (const int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

// Whether `now` shows the page of `plain` greyed: every pixel the page shows white there is one
// and the same grey here. A picture the page did not show (a button's hover picture, what lay
// over the page and was not painted over) breaks it.
bool showsGreyedPage(const xdisplay::Capture& now, const xdisplay::Capture& plain, const PageArea& page) {
    if (now.width != plain.width || now.height != plain.height) return false;
    std::optional<std::uint32_t> grey;
    for (int y = page.top; y < page.top + page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * plain.width + x;
            if (plain.pixels[at] != kWhite) continue;
            if (!grey) grey = now.pixels[at];
            if (!near(now.pixels[at], *grey) || near(*grey, kWhite)) return false;
        }
    }
    return grey.has_value();
}

// Whether `now` shows the page of `plain` as it was: white where it was white.
bool showsPlainPage(const xdisplay::Capture& now, const xdisplay::Capture& plain, const PageArea& page) {
    if (now.width != plain.width || now.height != plain.height) return false;
    for (int y = page.top; y < page.top + page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * plain.width + x;
            if (plain.pixels[at] == kWhite && !near(now.pixels[at], kWhite)) return false;
        }
    }
    return true;
}

// The window the window manager stacks above all others.
std::optional<xdisplay::Window> topmostWindow() {
    std::string out;
    if (!RunTool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, &out)) return std::nullopt;
    const std::size_t last = out.rfind("0x");
    if (last == std::string::npos) return std::nullopt;
    return std::stoul(out.substr(last), nullptr, 16);
}

}  // namespace

TEST(PreviewWindowTest, WhileThePlayerPlaysThePageIsGreyedAndAClickBringsThePlayerForward) {
    const xdisplay::ManagedDisplay desktop;
    ASSERT_TRUE(desktop.ready());
    const testsupport::TempDir home;
    const std::filesystem::path clip = home / "clip.mp4";
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=60", "-c:v", "mpeg4",
                                        "-threads", "1", "-fflags", "+bitexact", clip.string()}));
    WizardProcess wizard(home.path(), "preview", {"yes"}, {clip.string()});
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
    const auto pointerTo = [&](int x, int y) {
        EXPECT_TRUE(RunTool({"xdotool", "mousemove", "--sync", "--window", std::to_string(*frame), std::to_string(x),
                             std::to_string(y)}));
    };
    // On the page's plain background no button shows its hover picture.
    const auto parkPointer = [&] { pointerTo(5, top + cy - 10); };

    // The source from the command line, repaired (a healthy clip: the save page follows at once).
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

    // Preview. The player is moved off the wizard, which paints the page there again, and the
    // wizard is brought forward as a user would, to click on it.
    const int x0 = cx / 2 - 260, y0 = top + cy / 2 - 10 + 30;
    const int backX = x0 + 66, previewX = x0 + 193 + 66, saveX = x0 + 386 + 66;
    const auto pageGreyed = [&] {
        const std::optional<xdisplay::Capture> now = wizard.Display().capture(*frame);
        return now && showsGreyedPage(*now, *savePage, *page);
    };
    wizard.Click(previewX, y0);
    const std::optional<xdisplay::Window> player = wizard.Display().waitForWindow("Video_Player", kWindowWait);
    ASSERT_TRUE(player) << "no player window";
    parkPointer();
    EXPECT_TRUE(RunTool({"xdotool", "windowmove", "--sync", std::to_string(*player), "0", "0"}));
    EXPECT_TRUE(RunTool({"xdotool", "windowactivate", "--sync", std::to_string(*frame)}));
    EXPECT_TRUE(testsupport::waitUntil(pageGreyed, kWindowWait))
        << "the page is not greyed all over while the player plays";
    wizard.Screenshot(*frame, "preview-while-playing");

    // Back, which is outlined, would fill with blue under the pointer; it stays greyed, and the
    // click on it, as on Save, brings the player forward and runs nothing.
    for (const int x : {saveX, backX}) {
        EXPECT_TRUE(RunTool({"xdotool", "windowactivate", "--sync", std::to_string(*frame)}));
        pointerTo(x, y0);
        EXPECT_TRUE(RunTool({"xdotool", "click", "1"}));
        EXPECT_TRUE(testsupport::waitUntil([&] { return wizard.Display().inputFocus() == player; }, kWindowWait))
            << "the click at " << x << " did not give the player the keyboard";
        EXPECT_EQ(topmostWindow(), player) << "the click at " << x << " did not raise the player";
    }
    EXPECT_TRUE(testsupport::waitUntil(pageGreyed, kWindowWait))
        << "a button lit up under the pointer while the player plays";
    parkPointer();

    // Closed, the player leaves the page as it was; by the time the about box has come and gone,
    // anything queued before has run, and Back has not.
    const auto showsSavePageAsItWas = [&] {
        const std::optional<xdisplay::Capture> now = wizard.Display().capture(*frame);
        return now && showsSavePage(*now, *page) && showsPlainPage(*now, *savePage, *page);
    };
    wizard.Display().requestClose(*player);
    EXPECT_TRUE(testsupport::waitUntil(showsSavePageAsItWas, kWindowWait)) << "the page stays greyed after the player ended";
    wizard.Type(*frame, "alt+h");
    wizard.Type(*frame, "a");
    ASSERT_TRUE(wizard.WaitForVisibleWindows(2)) << "no about box after the player ended";
    for (const xdisplay::Window window : wizard.VisibleWindows())
        if (window != *frame) wizard.Type(window, "Escape");
    ASSERT_TRUE(wizard.WaitForVisibleWindows(1));
    EXPECT_TRUE(testsupport::waitUntil(showsSavePageAsItWas, kWindowWait)) << "Back ran after the player ended";

    wizard.Display().requestClose(*frame);
    const testsupport::ProcessResult ended = wizard.WaitForExit();
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    // Save would have asked for a destination first.
    EXPECT_EQ(wizard.AnswersLog(), "message 0x24  Are you sure,close the application?\n");
}
