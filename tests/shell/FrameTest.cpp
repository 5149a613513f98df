// The main frame: its window, command enabling, menu routing, accelerators, the close question.
#include "ShellFixture.h"
#include "platform/MessageBox.h"
#include "resources/ResourceIds.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrm.h"

#include <QAction>
#include <QApplication>
#include <QMetaObject>
#include <QScreen>
#include <QTest>

namespace {
// The space at the start and the missing one after the comma belong to the text, as the tests
// compare it character by character.
const QString kCloseQuestion = QStringLiteral(" Are you sure,close the application?");
}

TEST_F(ShellTest, FrameIsCentredWithFixedSizeTitleAndIconAndNoMaximise) {
    CMainFrame* frame = Frame();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Orvane Video Repair"));
    EXPECT_FALSE(frame->windowIcon().isNull());
    // The outer size counts the window frame (the off-screen platform has a thin one).
    EXPECT_EQ(frame->frameGeometry().size(), QSize(840, 520));
    // Equal minimum and maximum sizes are what keep the user from resizing the frame.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    // The horizontal and vertical distances are added up, so one pixel off in both directions (1 +
    // 1 = 2) passes, and two off in one with one in the other (3) fails. That leaves room for the
    // rounding of a centre to whole pixels.
    const QPoint offCentre = frame->frameGeometry().center() - frame->screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
    EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

TEST_F(ShellTest, FileCommandsAreEnabledByTheWizardPage) {
    struct Expected {
        int command;
        bool onRepairPage;
        bool onSavePage;
    };
    // Open and Repair belong to the first page, Save to the second; Exit, Help and About stay
    // enabled on both. The rows are checked in a fresh wizard first and again after the switch,
    // and MenuItem opens the menu each time, so a state left over from the other page is not what
    // gets read.
    const Expected table[] = {
        {ids::ID_FILE_OPEN, true, false},   {ids::ID_FILE_REPAIR, true, false}, {ids::ID_FILE_SAVE_RECOVERED, false, true},
        {ids::ID_APP_EXIT, true, true},     {ids::ID_HELP_HELP, true, true},    {ids::ID_APP_ABOUT, true, true},
    };
    for (const Expected& row : table) EXPECT_EQ(MenuItem(row.command)->isEnabled(), row.onRepairPage) << row.command;
    ShowSavePage();
    for (const Expected& row : table) EXPECT_EQ(MenuItem(row.command)->isEnabled(), row.onSavePage) << row.command;
}

TEST_F(ShellTest, MenuItemsShowTheirLabels) {
    // In a menu label the part after the tab is shown in the shortcut column, and the ampersand
    // marks the letter to press in the open menu.
    EXPECT_EQ(MenuItem(ids::ID_FILE_OPEN)->text(), QStringLiteral("&Open...\tCtrl+O"));
    EXPECT_EQ(MenuItem(ids::ID_FILE_REPAIR)->text(), QStringLiteral("Repair\tCtrl+R"));
    EXPECT_EQ(MenuItem(ids::ID_FILE_SAVE_RECOVERED)->text(), QStringLiteral("Save\tCtrl+S"));
    EXPECT_EQ(MenuItem(ids::ID_APP_EXIT)->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(MenuItem(ids::ID_HELP_HELP)->text(), QStringLiteral("Help"));
    EXPECT_EQ(MenuItem(ids::ID_APP_ABOUT)->text(), QStringLiteral("&About Orvane Video Repair..."));
    // The labels bind no keys: the accelerator table does.
    EXPECT_TRUE(MenuItem(ids::ID_FILE_REPAIR)->shortcut().isEmpty());
}

TEST_F(ShellTest, EachMenuItemReachesItsHandler) {
    MenuItem(ids::ID_FILE_OPEN)->trigger();
    ASSERT_EQ(m_dialogs->Requests().size(), 1u);
    EXPECT_EQ(m_dialogs->Requests()[0].kind, platform::FileDialogKind::Open);

    MenuItem(ids::ID_FILE_REPAIR)->trigger();
    EXPECT_EQ(m_boxes->Texts(), QStringList{QStringLiteral("Please add corrupt video file to repair.")});

    MenuItem(ids::ID_HELP_HELP)->trigger();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("https://web.test.example/video-repair/how-to-use.html")});

    MenuItem(ids::ID_APP_EXIT)->trigger();  // the unanswered question is No
    EXPECT_EQ(m_boxes->Texts().last(), kCloseQuestion);
    EXPECT_TRUE(Frame()->isVisible());

    QString aboutTitle;
    // The about box is modal and holds up trigger() until it closes, so the code that reads its
    // title and dismisses it has to be queued beforehand, to run in the box's own event loop. With
    // no about box up at that moment the title stays empty and the check below fails.
    QMetaObject::invokeMethod(
        qApp,
        [&aboutTitle] {
            if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                aboutTitle = about->windowTitle();
                about->reject();
            }
        },
        Qt::QueuedConnection);
    MenuItem(ids::ID_APP_ABOUT)->trigger();
    EXPECT_EQ(aboutTitle, QStringLiteral("About Orvane Video Repair"));

    // Save comes last because it is enabled on the save page alone, while Open and Repair above
    // need the repair page.
    ShowSavePage();
    MenuItem(ids::ID_FILE_SAVE_RECOVERED)->trigger();  // the save page's Save, with no destination yet
    EXPECT_EQ(m_boxes->Texts().last(), QStringLiteral("Please provide path to save the output file."));
}

TEST_F(ShellTest, TheMenusKeysRunItsCommandsWithTheMenusEnabling) {
    struct Case {
        const char* name;
        bool onSavePage;
        QKeyCombination keys;
        std::size_t dialogs;
        QStringList boxes;  // what the command said
    };
    const QStringList none;
    const QStringList noSource{QStringLiteral("Please add corrupt video file to repair.")};
    const QStringList noDestination{QStringLiteral("Please provide path to save the output file.")};
    const Case cases[] = {
        {"Ctrl+O opens on the repair page", false, Qt::CTRL | Qt::Key_O, 1, none},
        {"Ctrl+O is disabled on the save page", true, Qt::CTRL | Qt::Key_O, 0, none},
        {"Ctrl+R repairs on the repair page", false, Qt::CTRL | Qt::Key_R, 0, noSource},
        {"Ctrl+R is disabled on the save page", true, Qt::CTRL | Qt::Key_R, 0, none},
        {"Ctrl+S saves on the save page", true, Qt::CTRL | Qt::Key_S, 0, noDestination},
        {"Ctrl+S is disabled on the repair page", false, Qt::CTRL | Qt::Key_S, 0, none},
    };
    // The keys are meant for an active frame; if it never becomes active, the test stops here
    // instead of failing in every case.
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    for (const Case& c : cases) {
        m_app->SwitchPage(c.onSavePage ? 1 : 0);
        // The recorders keep everything since the test began, so each case looks only at what it
        // added. The first Ctrl+R finds no boxes before it and adds one; the next finds one, and
        // mid(1) is then empty, as a disabled command should leave it.
        const std::size_t dialogsBefore = m_dialogs->Requests().size();
        const qsizetype boxesBefore = m_boxes->Texts().size();
        QTest::keyClick(Frame(), c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_EQ(m_dialogs->Requests().size() - dialogsBefore, c.dialogs) << c.name;
        EXPECT_EQ(m_boxes->Texts().mid(boxesBefore), c.boxes) << c.name;
    }
}

TEST_F(ShellTest, CloseAsksAndOnlyYesCloses) {
    // No goes first: it leaves the frame open for the second round, whereas Yes closes it. The
    // answer is set before close(), which asks the question before it returns.
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        m_boxes->Answer(answer);
        Frame()->close();
        EXPECT_EQ(Frame()->isVisible(), answer == platform::IDNO);
    }
    ASSERT_EQ(m_boxes->Records().size(), 2u);
    for (const platform::MessageBoxRecord& box : m_boxes->Records()) {
        EXPECT_EQ(box.text, kCloseQuestion);
        EXPECT_EQ(box.style, platform::MB_YESNO | platform::MB_ICONQUESTION);
    }
}
