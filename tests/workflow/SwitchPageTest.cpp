/*
 * Checks that switching between the wizard's two pages moves control id, visibility and size
 * together. Each test begins with the app the fixture has just started, where page 0 is active and
 * holds AFX_IDW_PANE_FIRST. Tests then call SwitchPage and compare both pages, since a switch has
 * to update the outgoing page as well as the incoming one.
 */
#include "WizardFixture.h"
#include "platform/ControlIds.h"
#include "platform/View.h"
#include "resources/ResourceIds.h"
#include "workflow/WizardFrame.h"

namespace {

using platform::ControlId;

class SwitchPageTest : public WizardTest {
protected:
    CView* RepairPage() const { return m_app->Page(0); }
    CView* SavePage() const { return m_app->Page(1); }
    QSize ClientSize() const { return m_app->MainWindow()->ClientArea()->size(); }
};

TEST_F(SwitchPageTest, StartsOnTheRepairPageWithTheSavePageHiddenAtZeroSize) {
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), RepairPage());
    EXPECT_EQ(ControlId(RepairPage()), ids::AFX_IDW_PANE_FIRST);
    EXPECT_EQ(ControlId(SavePage()), ids::AFX_IDW_PANE_SECOND);
    EXPECT_EQ(RepairPage()->size(), ClientSize());
    // The save page has no layout until its first switch, so later tests can use zero size as
    // proof that it was never shown.
    EXPECT_EQ(SavePage()->size(), QSize(0, 0));
    EXPECT_TRUE(m_app->RepairPageActive());
}

TEST_F(SwitchPageTest, SwitchExchangesIdsAndGivesTheNewPageTheClientArea) {
    // The return value is the page that was active before the call, not the one now shown.
    CView* previous = m_app->SwitchPage(1);
    EXPECT_EQ(previous, RepairPage());
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), SavePage());
    EXPECT_EQ(ControlId(SavePage()), ids::AFX_IDW_PANE_FIRST);
    EXPECT_EQ(ControlId(RepairPage()), ids::AFX_IDW_PANE_SECOND);
    EXPECT_TRUE(SavePage()->isVisible());
    EXPECT_FALSE(RepairPage()->isVisible());
    EXPECT_EQ(SavePage()->size(), ClientSize());
}

TEST_F(SwitchPageTest, AskingForTheCurrentPageChangesNothing) {
    EXPECT_EQ(m_app->SwitchPage(0), RepairPage());
    EXPECT_EQ(ControlId(RepairPage()), ids::AFX_IDW_PANE_FIRST);
    EXPECT_EQ(SavePage()->size(), QSize(0, 0));
    EXPECT_TRUE(RepairPage()->isVisible());
}

TEST_F(SwitchPageTest, ThereAndBackAgainKeepsTheHiddenPageSize) {
    m_app->SwitchPage(1);
    m_app->SwitchPage(0);
    EXPECT_EQ(ControlId(RepairPage()), ids::AFX_IDW_PANE_FIRST);
    EXPECT_EQ(SavePage()->size(), ClientSize());  // kept while hidden
    EXPECT_FALSE(SavePage()->isVisible());
    // A third exchange catches ids that were left wrong by the trip back.
    m_app->SwitchPage(1);
    EXPECT_EQ(ControlId(SavePage()), ids::AFX_IDW_PANE_FIRST);
    EXPECT_EQ(RepairPage()->size(), ClientSize());
}

}  // namespace
