/*
 * Checks both wizard pages by what a user meets: placement, texts, tooltips, fonts, backgrounds,
 * the edit frame, the context menu and the focus. Controls are reached through their ids or the
 * page's members, and are compared by geometry, by text or by grabbed pixels. The free Expect
 * functions hold the comparisons that are run on more than one page or control. Tests about focus
 * first switch to the save page and then wait for an active frame, because focus does not settle
 * before that.
 */
#include "PageProbes.h"
#include "ProcessRun.h"
#include "WizardFixture.h"
#include "controls/CustomEdit.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "platform/CommandMenus.h"
#include "platform/ControlIds.h"
#include "platform/Fonts.h"
#include "resources/ResourceIds.h"
#include "workflow/WizardFrame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QMenu>
#include <QTest>
#include <QWindow>

namespace {

using platform::FindChildById;

class PagesTest : public WizardTest {
protected:
    COrvane_Video_RecoveryView* RepairPage() const { return RepairView(); }
    CSaveOptionView* SavePage() const { return SaveView(); }
    void ShowSavePage() {
        m_app->SwitchPage(1);
    }
    // Widgets paint on the screen, and focus moves with its events, once the frame is exposed and active.
    bool ShowFrameActive() {
        // Activation is only a request to the window system, whose answer arrives as events. The
        // loop therefore keeps processing events until the frame is exposed and active, and
        // returns false after ten seconds, which callers must check.
        m_app->MainWindow()->activateWindow();
        return testsupport::waitUntil([this] {
            QCoreApplication::processEvents();
            const QWindow* window = m_app->MainWindow()->windowHandle();
            // The window handle is null until the native window exists, so it is tested first.
            return window && window->isExposed() && m_app->MainWindow()->isActiveWindow();
        }, std::chrono::seconds(10));
    }
};

// A control's expected rectangle as x, y, width and height, relative to its page.
struct Placement {
    int id;
    QRect geometry;
};

// One client size, applied to both pages, with the placements expected on each.
struct LayoutCase {
    QSize client;
    std::vector<Placement> repairPage;
    std::vector<Placement> savePage;
};

TEST_F(PagesTest, ControlsArePlacedByTheClientSize) {
    // On the save page the destination box sits 70 above the middle: 470 / 2 - 70 = 165, and 601 /
    // 2 gives 300, so 230. The other rows keep fixed distances from it. The browse button starts
    // where the box ends, 152 + 460 = 612. The three large buttons move with half the width, 420 -
    // 260 = 160 and 500 - 260 = 240, each 193 after the one before. The repair button stays where
    // it is at both sizes.
    const LayoutCase cases[] = {
        {{840, 470},
         {{ids::IDC_BTN_ADD_FILE, {116, 98, 150, 150}}, {ids::IDC_STATIC_PATH, {100, 268, 406, 28}},
          {ids::IDC_BTN_REPAIR, {125, 295, 130, 37}}},
         {{ids::IDC_EDIT_DEST, {152, 165, 460, 22}}, {ids::IDC_STATIC_DEST_CAPTION, {152, 140, 460, 22}},
          {ids::IDC_STATIC_DONE, {152, 120, 460, 22}}, {ids::IDC_BTN_BROWSE, {612, 165, 70, 22}},
          {ids::IDC_STATIC_SUMMARY, {152, 195, 530, 22}}, {ids::IDC_BTN_BACK, {160, 225, 133, 60}}, {ids::IDC_BTN_PREVIEW, {353, 225, 133, 60}},
          {ids::IDC_BTN_SAVE, {546, 225, 133, 60}}}},
        // Every division truncates.
        {{1000, 601},
         {{ids::IDC_BTN_ADD_FILE, {130, 120, 150, 150}}, {ids::IDC_STATIC_PATH, {114, 290, 420, 50}},
          {ids::IDC_BTN_REPAIR, {125, 295, 130, 37}}},
         {{ids::IDC_EDIT_DEST, {200, 230, 540, 22}}, {ids::IDC_STATIC_DEST_CAPTION, {200, 205, 540, 22}},
          {ids::IDC_STATIC_DONE, {200, 185, 540, 22}}, {ids::IDC_BTN_BROWSE, {740, 230, 70, 22}},
          {ids::IDC_STATIC_SUMMARY, {200, 260, 610, 22}}, {ids::IDC_BTN_BACK, {240, 290, 133, 60}}, {ids::IDC_BTN_PREVIEW, {433, 290, 133, 60}},
          {ids::IDC_BTN_SAVE, {626, 290, 133, 60}}}},
    };
    // The same two pages take both sizes in turn, so the second case also shows that controls
    // already placed move on a resize.
    for (const LayoutCase& layout : cases) {
        RepairPage()->resize(layout.client);
        SavePage()->resize(layout.client);
        for (const Placement& control : layout.repairPage)
            EXPECT_EQ(FindChildById(RepairPage(), control.id)->geometry(), control.geometry) << control.id;
        for (const Placement& control : layout.savePage)
            EXPECT_EQ(FindChildById(SavePage(), control.id)->geometry(), control.geometry) << control.id;
    }
}

struct ControlText {
    int id;
    QString text;
    int cellHeight;  // 0 for buttons, whose text is their tooltip
};

// Looks up each control by its id and checks either its tooltip or its label text and font. A
// failed ASSERT leaves only this function: the remaining controls of the list are skipped, but the
// calling test goes on.
void ExpectTexts(QWidget* page, const std::vector<ControlText>& controls) {
    for (const ControlText& control : controls) {
        QWidget* widget = FindChildById(page, control.id);
        ASSERT_NE(widget, nullptr) << control.id;
        if (control.cellHeight == 0) {
            // The tooltip is asked for at a point just inside the control's top-left corner.
            EXPECT_EQ(TooltipAt(widget, {3, 3}), control.text) << control.id;
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(widget);
        ASSERT_NE(label, nullptr) << control.id;
        EXPECT_EQ(label->text(), control.text);
        EXPECT_EQ(label->font(), platform::FontByCellHeight(QStringLiteral("Open Sans"), control.cellHeight)) << control.id;
    }
}

TEST_F(PagesTest, EachControlCarriesItsTextTooltipAndFont) {
    ExpectTexts(RepairPage(), {
        {ids::IDC_STATIC_PATH, QStringLiteral("Please add corrput video file to repair."), 14},
        {ids::IDC_BTN_ADD_FILE, QStringLiteral("Please add corrupted video file to repair."), 0},
        {ids::IDC_BTN_REPAIR, QStringLiteral("Start the Repair process."), 0},
    });
    EXPECT_EQ(RepairPage()->m_staticPath->palette().color(QPalette::WindowText), QColor(24, 71, 102));

    ShowSavePage();
    ExpectTexts(SavePage(), {
        {ids::IDC_STATIC_DEST_CAPTION, QStringLiteral("Destination directory path to save repaired Video file:"), 16},
        {ids::IDC_STATIC_DONE, QStringLiteral("Selected video file repair is completed."), 16},
        {ids::IDC_STATIC_SUMMARY, QString(), 16},  // until a repair has run
        {ids::IDC_BTN_BROWSE, QStringLiteral("Please select destination path to save the repaired video file."), 0},
        {ids::IDC_BTN_SAVE, QStringLiteral("Save the repaired video file."), 0},
        {ids::IDC_BTN_BACK, QStringLiteral("Back to previous wizard."), 0},
        {ids::IDC_BTN_PREVIEW, QStringLiteral("Preview the repaired video file."), 0},
    });
    EXPECT_TRUE(SavePage()->m_editDest->isReadOnly());
    // The destination box is no label, so ExpectTexts cannot check its font.
    EXPECT_EQ(SavePage()->m_editDest->font(), platform::FontByCellHeight(QStringLiteral("Open Sans"), 16));
}

// Outside its controls a page shows its background picture unscaled from the top-left corner,
// and white where the page is larger than the picture.
void ExpectBackground(QWidget* page, int bitmapId) {
    // The expected picture is built at the size of the grabbed one, so a page of any size can be
    // compared.
    const QImage shown = Grab(page);
    QImage expected(shown.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        // The inner scope ends this painter before another one is opened on the same image below;
        // an image takes one painter at a time.
        QPainter painter(&expected);
        painter.drawImage(0, 0, Bitmap(bitmapId));
    }
    QRegion controls;
    // Visibility is asked relative to the page, so the answer does not depend on the page itself
    // being on screen. Hidden children cover nothing, and the background at their place is still
    // compared.
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(page)) controls += child->geometry();
    // The controls are left out: both pictures get them in black.
    QImage shownBare = shown;
    {
        QPainter shownPainter(&shownBare), expectedPainter(&expected);
        for (const QRect& control : controls) {
            shownPainter.fillRect(control, Qt::black);
            expectedPainter.fillRect(control, Qt::black);
        }
    }
    EXPECT_TRUE(SamePicture(shownBare, expected)) << bitmapId;
}

TEST_F(PagesTest, EachPageShowsItsBackgroundUnscaled) {
    RepairPage()->resize(840, 470);
    ExpectBackground(RepairPage(), ids::IDB_REPAIR_BACKGROUND);
    ShowSavePage();
    // That leaves 7 columns on the right and 26 rows at the bottom that must be white.
    SavePage()->resize(840, 470);  // larger than its 833 x 444 picture
    ExpectBackground(SavePage(), ids::IDB_SAVE_BACKGROUND);
}

TEST_F(PagesTest, OpenShowsThePathAndTheCheckMarkButtonAtItsOwnSize) {
    // Taken before the open, because the button keeps its top-left corner and only its size
    // changes, from 150 x 150 to 150 x 168.
    const QRect before = RepairPage()->m_btnAddFile->geometry();
    const QString clip = MakeFile("holiday clip.mp4", "data");
    m_dialogs->Choose(clip);
    m_app->OnOpenVideo();

    EXPECT_EQ(RepairPage()->m_staticPath->text(), clip);
    CToolButton* button = RepairPage()->m_btnAddFile;
    EXPECT_EQ(button->geometry(), QRect(before.topLeft(), QSize(150, 168)));
    EXPECT_TRUE(SamePicture(Grab(button), Bitmap(ids::IDB_ADD_FILE_DONE)));
    // The enter event is made by hand and delivered at once, so the hover state is set before the
    // next grab without moving a real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(SamePicture(Grab(button), Bitmap(ids::IDB_ADD_FILE_DONE)));  // the same image with the pointer on it
}

TEST_F(PagesTest, RightClickOnTheRepairPageShowsTheEditMenuWithNothingEnabled) {
    const QPoint inPage(40, 400);
    const QPoint global = RepairPage()->mapToGlobal(inPage);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inPage, global);
    QCoreApplication::sendEvent(RepairPage(), &event);

    // The menu is still open when sendEvent returns, so it can be found here as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Edit"));
    EXPECT_EQ(menu->pos(), global);
    QStringList texts;
    std::vector<int> commands;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        commands.push_back(platform::CommandIdOf(action));
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    // The tab separates a menu entry's name from the shortcut shown beside it, and the ampersand
    // marks its access key.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Cu&t\tCtrl+X"), QStringLiteral("&Copy\tCtrl+C"),
                                  QStringLiteral("&Paste\tCtrl+V")}));
    EXPECT_EQ(commands, (std::vector<int>{ids::ID_EDIT_CUT, ids::ID_EDIT_COPY, ids::ID_EDIT_PASTE}));
    // An open popup would stay the active one and take the input of whatever runs next.
    menu->close();
}

// Checks the outermost pixel on each side, corners included, for exactly one blue. A gap of a
// single pixel fails, and the message names its side and position.
void ExpectFrameRing(QWidget* edit) {
    const QImage shown = Grab(edit);
    const QRgb blue = qRgb(29, 117, 189);
    const int right = shown.width() - 1, bottom = shown.height() - 1;
    for (int x = 0; x <= right; ++x) {
        EXPECT_EQ(shown.pixel(x, 0), blue) << "top " << x;
        EXPECT_EQ(shown.pixel(x, bottom), blue) << "bottom " << x;
    }
    for (int y = 0; y <= bottom; ++y) {
        EXPECT_EQ(shown.pixel(0, y), blue) << "left " << y;
        EXPECT_EQ(shown.pixel(right, y), blue) << "right " << y;
    }
}

TEST_F(PagesTest, TheEditFrameIsBlueOnAllFourSidesReadOnlyOrNot) {
    ShowSavePage();
    // With text in the box, the check also shows that the contents do not paint over the frame.
    SavePage()->m_editDest->setText(QStringLiteral("/videos/clip_(recovered).mp4"));
    ExpectFrameRing(SavePage()->m_editDest);

    // A box of its own, outside any page and not set to read-only, covers the other half of the
    // test.
    CCustomEdit editable;
    editable.resize(120, 22);
    ExpectFrameRing(&editable);
}

TEST_F(PagesTest, EveryRepaintOfTheSavePageLeavesTheFocusInTheDestinationBox) {
    ShowSavePage();
    ASSERT_TRUE(ShowFrameActive());
    for (QWidget* elsewhere : std::initializer_list<QWidget*>{SavePage()->m_btnSave, SavePage()->m_btnBrowse}) {
        elsewhere->setFocus();
        // Without the focus really being elsewhere first, the check after the repaint would prove
        // nothing.
        ASSERT_EQ(m_app->MainWindow()->focusWidget(), elsewhere);
        // repaint() paints before it returns, whereas update() would only queue the painting, so
        // the focus can be checked on the next line.
        SavePage()->repaint();
        EXPECT_EQ(m_app->MainWindow()->focusWidget(), SavePage()->m_editDest);
    }
}

TEST_F(PagesTest, AClickOnASavePageButtonIsNotLostToTheFocusMovingBack) {
    ShowSavePage();
    ASSERT_TRUE(ShowFrameActive());
    // Starting in the destination box makes the press move the focus to the button. A repaint may
    // then take it back before the release, and the click must still count.
    SavePage()->m_editDest->setFocus();
    // Through the window, as the pointer's click arrives: the press gives the button the focus.
    QTest::mouseClick(SavePage()->m_btnBack, Qt::LeftButton);
    // The frame's active view and the app's own page flag must both have followed the click.
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), RepairPage());
    EXPECT_TRUE(m_app->RepairPageActive());
}

}  // namespace
