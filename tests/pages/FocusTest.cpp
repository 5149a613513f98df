// The keyboard focus on the pages: Tab goes the way the controls read, and a button reached with
// the keyboard shows a blue ring, one clicked with the mouse does not.
#include "PageProbes.h"
#include "ProcessRun.h"
#include "WizardFixture.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "workflow/WizardFrame.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace {

const QRgb kRingBlue = qRgb(0, 117, 255);

class FocusTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        m_app->MainWindow()->activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([this] {
            QCoreApplication::processEvents();
            const QWindow* window = m_app->MainWindow()->windowHandle();
            return window && window->isExposed() && m_app->MainWindow()->isActiveWindow();
        }, std::chrono::seconds(10)));
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(Focus(), key, modifiers); }
    void ShowSavePage() {
        m_app->SwitchPage(1);
        QCoreApplication::processEvents();  // its first paint puts the focus in the box
    }
};

// A point on each button's ring where its picture has no blue of its own, and one on Browse's
// inner white line, which lies on its blue face.
struct RingProbe {
    QPoint point;
    QRgb ring;
};

bool ShowsRing(CToolButton* button, RingProbe probe) { return Grab(button).pixel(probe.point) == probe.ring; }

TEST_F(FocusTest, OnTheSavePageTabGoesBoxBrowseBackPreviewSaveAndEachButtonShowsItsRing) {
    ShowSavePage();
    ASSERT_EQ(Focus(), SaveView()->m_editDest);
    const RingProbe large{{66, 3}, kRingBlue};
    const std::vector<std::pair<CToolButton*, RingProbe>> order = {
        {SaveView()->m_btnBrowse, {{35, 2}, qRgb(255, 255, 255)}},
        {SaveView()->m_btnBack, large},
        {SaveView()->m_btnPreview, large},
        {SaveView()->m_btnSave, large},
    };
    for (const auto& [button, probe] : order) EXPECT_FALSE(ShowsRing(button, probe)) << "before any Tab";
    for (const auto& [button, probe] : order) {
        Press(Qt::Key_Tab);
        ASSERT_EQ(Focus(), button);
        EXPECT_TRUE(ShowsRing(button, probe));
        for (const auto& [other, otherProbe] : order) {
            if (other == button) continue;
            EXPECT_FALSE(ShowsRing(other, otherProbe));
        }
    }
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), SaveView()->m_editDest);  // round again
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), SaveView()->m_btnSave);
    EXPECT_TRUE(ShowsRing(SaveView()->m_btnSave, large));
}

TEST_F(FocusTest, TheDestinationBoxShowsARingWhileItHasTheFocus) {
    ShowSavePage();
    ASSERT_EQ(Focus(), SaveView()->m_editDest);
    const auto ringShown = [this] {
        const QImage box = Grab(SaveView()->m_editDest);
        return box.pixel(1, box.height() / 2) == kRingBlue && box.pixel(box.width() / 2, 2) == kRingBlue;
    };
    EXPECT_TRUE(ringShown());
    EXPECT_EQ(Grab(SaveView()->m_editDest).pixel(0, 5), qRgb(29, 117, 189));  // the frame stays
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), SaveView()->m_btnBrowse);
    EXPECT_FALSE(ringShown());
}

TEST_F(FocusTest, AClickedButtonShowsNoRingUntilTheKeyboardMovesTheFocus) {
    const RingProbe addFile{{75, 16}, kRingBlue}, repair{{65, 1}, kRingBlue};
    // Repair without ZMTE: a notice, and the wizard stays on the repair page.
    QTest::mouseClick(RepairView()->m_btnRepair, Qt::LeftButton);
    ASSERT_EQ(Focus(), RepairView()->m_btnRepair);
    EXPECT_FALSE(ShowsRing(RepairView()->m_btnRepair, repair));

    Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), RepairView()->m_btnAddFile);
    EXPECT_TRUE(ShowsRing(RepairView()->m_btnAddFile, addFile));
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), RepairView()->m_btnRepair);
    EXPECT_TRUE(ShowsRing(RepairView()->m_btnRepair, repair));
    EXPECT_FALSE(ShowsRing(RepairView()->m_btnAddFile, addFile));

    // A click on the button that has the keyboard's ring ends the ring.
    QTest::mouseClick(RepairView()->m_btnRepair, Qt::LeftButton);
    EXPECT_EQ(Focus(), RepairView()->m_btnRepair);
    EXPECT_FALSE(ShowsRing(RepairView()->m_btnRepair, repair));
    EXPECT_EQ(m_boxes->Records().size(), 2u);  // both clicks reached the button
}

TEST_F(FocusTest, EnterPressesAFocusedPageButtonAsSpaceDoes) {
    const QString noSource = QStringLiteral("Please add corrupt video file to repair.");
    struct KeyCase {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const KeyCase cases[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier},
    };
    RepairView()->m_btnRepair->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(Focus(), RepairView()->m_btnRepair);
    for (const KeyCase& c : cases) {
        const qsizetype before = m_boxes->Texts().size();
        Press(c.key, c.modifiers);
        EXPECT_EQ(m_boxes->Texts().mid(before), QStringList{noSource}) << c.name;
    }
    // With a modifier Enter is not the button's: Ctrl+Enter presses nothing.
    const qsizetype before = m_boxes->Texts().size();
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(m_boxes->Texts().size(), before);
}

}  // namespace
