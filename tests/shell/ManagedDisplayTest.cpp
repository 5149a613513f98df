// The tests' own X servers with a window manager: two at once stay apart, and DISPLAY follows.
#include "ManagedDisplay.h"
#include "WizardProcess.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(ManagedDisplayTest, TwoAtOnceEachHaveAServerAndAWindowManagerOfTheirOwn) {
    const std::string before = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    {
        const xdisplay::ManagedDisplay first;
        ASSERT_TRUE(first.ready());
        {
            const xdisplay::ManagedDisplay second;
            ASSERT_TRUE(second.ready());
            EXPECT_NE(first.name(), second.name());
            EXPECT_EQ(std::getenv("DISPLAY"), second.name());
        }
        EXPECT_EQ(std::getenv("DISPLAY"), first.name());
        // Programs the test starts find the window manager there too.
        std::string out;
        EXPECT_TRUE(RunTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out));
        EXPECT_NE(out.find("window id #"), std::string::npos) << out;
    }
    EXPECT_EQ(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "", before);
}
