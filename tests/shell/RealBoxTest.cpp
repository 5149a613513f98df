// The program's real message boxes on the X display, as a user sees them: over the window they
// belong to, with the program's icon.
#include "TempDir.h"
#include "WizardProcess.h"

#include <gtest/gtest.h>

namespace {

// The one visible window of the wizard besides the frame, once there is one.
std::optional<xdisplay::Window> waitForBox(WizardProcess& wizard, xdisplay::Window frame) {
    if (!wizard.WaitForVisibleWindows(2)) return std::nullopt;
    for (const xdisplay::Window window : wizard.VisibleWindows())
        if (window != frame) return window;
    return std::nullopt;
}

// `frame` is a window of `wizard`; `box` may belong to another process.
void expectCentredOverFrameWithIcon(WizardProcess& wizard, xdisplay::Window frame, xdisplay::Window box, const char* which) {
    const std::optional<xdisplay::Geometry> outer = wizard.Display().geometry(frame);
    const std::optional<xdisplay::Geometry> inner = wizard.Display().geometry(box);
    ASSERT_TRUE(outer && inner) << which;
    EXPECT_LE(std::abs((outer->x + outer->width / 2) - (inner->x + inner->width / 2)), 1) << which;
    EXPECT_LE(std::abs((outer->y + outer->height / 2) - (inner->y + inner->height / 2)), 1) << which;
    std::string icon;
    RunTool({"xprop", "-id", std::to_string(box), "_NET_WM_ICON"}, &icon);
    EXPECT_NE(icon.find("Icon ("), std::string::npos) << which << ": " << icon;
}

}  // namespace

TEST(RealBoxTest, BoxesComeUpCentredOverTheFrameWithTheProgramIcon) {
    const testsupport::TempDir home;
    WizardProcess wizard(home.path(), "real-boxes", {}, {}, WizardProcess::Answers::Real);
    const std::optional<xdisplay::Window> frame = wizard.WaitForFrame();
    ASSERT_TRUE(frame);

    wizard.Type(*frame, "ctrl+r");  // Repair without a source says what is missing
    const std::optional<xdisplay::Window> notice = waitForBox(wizard, *frame);
    ASSERT_TRUE(notice) << "no box for Repair";
    expectCentredOverFrameWithIcon(wizard, *frame, *notice, "notice");
    wizard.Screenshot(*notice, "real-notice");
    wizard.Type(*notice, "Return");
    ASSERT_TRUE(wizard.WaitForVisibleWindows(1));

    wizard.Display().requestClose(*frame);
    const std::optional<xdisplay::Window> question = waitForBox(wizard, *frame);
    ASSERT_TRUE(question) << "no close question";
    expectCentredOverFrameWithIcon(wizard, *frame, *question, "question");
    wizard.Type(*question, "Return");  // Yes is the default
    const testsupport::ProcessResult ended = wizard.WaitForExit();
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
}

TEST(RealBoxTest, ABoxWithoutAWindowOfItsOwnIsCentredOnTheScreenWithTheProgramIcon) {
    const testsupport::TempDir home;
    WizardProcess first(home.path(), "first", {"yes"});
    const std::optional<xdisplay::Window> frame = first.WaitForFrame();
    ASSERT_TRUE(frame);

    // Another user's instance (this user's would hand over) says so before it has any window: the
    // box stands alone, where the frame stands too, in the middle of the screen.
    WizardProcess second(home.path(), "second", {}, {}, WizardProcess::Answers::Real, home / "another user");
    ASSERT_TRUE(second.WaitForVisibleWindows(1)) << "no box from the second instance";
    const xdisplay::Window box = second.VisibleWindows().front();
    expectCentredOverFrameWithIcon(first, *frame, box, "another instance");
    second.Type(box, "Return");
    EXPECT_EQ(second.WaitForExit().exitCode, 0);

    first.Display().requestClose(*frame);
    EXPECT_EQ(first.WaitForExit().exitCode, 0);
}
