/*
 * Exercises small services of the platform layer, each by itself: message boxes, command routing,
 * file name extensions, font sizes, questions about paths and folders, and starting a program. The
 * message box tests take two ways. Some call ShowMessageBox and let a responder or prepared
 * answers reply, so that no window waits for a user; the others build the real box with
 * MakeMessageBox, show it and examine its widgets. The responder is set through a free function
 * rather than passed along with a call, so it is state that tests in one process share. The file
 * and program tests work on real paths, mostly in a temporary folder.
 */
#include "PageProbes.h"
#include "ProcessRun.h"
#include "TempDir.h"
#include "platform/CommandTarget.h"
#include "platform/FileDialogs.h"
#include "platform/FileSystem.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/ProgramLauncher.h"
#include "platform/ScriptedResponses.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(MessageBoxTest, ABoxAskedForByAWorkerIsAnsweredOnTheUiThreadWhileTheWorkerWaits) {
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(platform::IDYES);
    int answer = 0;
    bool answeredOnUiThread = false;
    // This responder answers in place of the prepared answer, because it can also note the thread
    // it is called on. It holds references to locals of this test.
    platform::SetMessageBoxResponder([&](const QString&, unsigned) {
        answeredOnUiThread = platform::IsUiThread();
        return platform::IDYES;
    });
    // The worker sets this after it has written `answer`. Until then this thread must keep
    // processing events: joining at once would block the very thread that has to answer.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        answer = platform::ShowMessageBox(QStringLiteral("question"), platform::MB_YESNO);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer, platform::IDYES);
    EXPECT_TRUE(answeredOnUiThread);
}

TEST(ScriptedMessageBoxesTest, RecordsEveryBoxAndAnswersSafelyWhenUnprepared) {
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(platform::IDYES);
    // The one prepared answer is used up here.
    EXPECT_EQ(platform::ShowMessageBox(QStringLiteral("a"), platform::MB_YESNO), platform::IDYES);
    // Nothing is prepared any more, so a question gets No, the answer that agrees to nothing. A
    // box with only an OK button gets OK.
    EXPECT_EQ(platform::ShowMessageBox(QStringLiteral("b"), platform::MB_YESNO | platform::MB_ICONQUESTION), platform::IDNO);
    EXPECT_EQ(platform::ShowMessageBox(QStringLiteral("c"), platform::MB_OK), platform::IDOK);
    EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(boxes.Records()[1].style, platform::MB_YESNO | platform::MB_ICONQUESTION);
}

TEST(MessageBoxWindowTest, TheTextShowsAsItIsWithItsLineBreaks) {
    // File names may hold anything that looks like markup. Shown as rich text, the first would
    // lose its "<u>", "&amp;" would turn into "&", and the line break would become a blank.
    const QString texts[] = {
        QStringLiteral("<u>under.mp4"),
        QStringLiteral("/videos/<b>bold</b> x.mp4 file does not exists."),
        QStringLiteral("/videos/<i>a</i> &amp; b.mp4 not found.\nPlease check whether software is properly installed."),
    };
    for (const QString& text : texts) {
        const std::unique_ptr<QMessageBox> box = platform::MakeMessageBox(text, platform::MB_OK | platform::MB_ICONINFORMATION);
        box->show();
        // This is the object name Qt itself gives the label that holds the text of a message box.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        // text() returns the string that was set even when the label shows it as rich text, so the
        // check above does not cover what the user sees.
        EXPECT_TRUE(ShowsAsPlainText(label)) << text.toStdString();
        box->hide();
    }
}

TEST(MessageBoxWindowTest, AQuestionDefaultsToYesUnlessNoIsAskedFor) {
    struct DefaultCase {
        unsigned style;
        QMessageBox::StandardButton enterPresses;
        QMessageBox::Icon icon;
    };
    const DefaultCase cases[] = {
        {platform::MB_YESNO | platform::MB_ICONQUESTION, QMessageBox::Yes, QMessageBox::Question},
        {platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2, QMessageBox::No, QMessageBox::Question},
    };
    for (const DefaultCase& c : cases) {
        const std::unique_ptr<QMessageBox> box = platform::MakeMessageBox(QStringLiteral("Replace?"), c.style);
        box->show();
        // Qt returns null here unless a default button was set on the box, so a box that left the
        // choice to Qt would fail.
        ASSERT_NE(box->defaultButton(), nullptr) << c.style;
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.enterPresses) << c.style;
        EXPECT_EQ(box->icon(), c.icon) << c.style;
        box->hide();
    }
}

TEST(MessageBoxWindowTest, ABoxBelongsToTheProgramsDialogOrMainWindowAndIsCentredOverIt) {
    QMainWindow frame;
    frame.setGeometry(20, 30, 500, 300);
    QDialog dialog(&frame);
    dialog.setModal(true);
    // The dialog's centre lies near (450, 325) and the frame's near (270, 180), so a box centred
    // over the wrong one misses by far more than the two pixels allowed below.
    dialog.setGeometry(300, 280, 300, 90);  // away from the frame's centre
    struct Case {
        const char* name;
        bool frameShows, dialogShows;
        QWidget* owner;
    };
    const Case cases[] = {
        {"no window yet", false, false, nullptr},
        {"the frame", true, false, &frame},
        {"a dialog over the frame", true, true, &dialog},
    };
    for (const Case& c : cases) {
        frame.setVisible(c.frameShows);
        dialog.setVisible(c.dialogShows);
        // With no active window, the owner has to be found among the windows that show.
        QApplication::setActiveWindow(nullptr);  // without a window manager no window need be active
        const std::unique_ptr<QMessageBox> box = platform::MakeMessageBox(QStringLiteral("text"), platform::MB_OK);
        EXPECT_EQ(box->parentWidget(), c.owner) << c.name;
        // The box is measured only after it is shown, when its size and place are settled.
        box->show();
        // Without an owner, the middle of the screen area left free by panels counts.
        const QPoint centre = c.owner ? c.owner->frameGeometry().center() : box->screen()->availableGeometry().center();
        EXPECT_LE((box->frameGeometry().center() - centre).manhattanLength(), 2) << c.name;
        box->hide();
    }
}

// The using declarations make both registration methods public here, whatever their access in the
// base, so the test can fill a target from outside.
class Target : public platform::CommandTarget {
public:
    using CommandTarget::OnCommand;
    using CommandTarget::OnUpdateCommand;
};

TEST(CommandRoutingTest, TheFirstTargetWithAHandlerRunsAndEnablingFollowsTheChain) {
    Target page, frame, app;
    std::vector<std::string> ran;
    app.OnCommand(1, [&] { ran.push_back("app 1"); });
    page.OnCommand(1, [&] { ran.push_back("page 1"); });
    app.OnCommand(2, [&] { ran.push_back("app 2"); });
    frame.OnUpdateCommand(2, [] { return false; });
    // The order of the chain is the order of asking, and a null entry stands for a target that is
    // absent and must be passed over.
    const platform::CommandChain chain{&page, nullptr, &frame, &app};

    EXPECT_TRUE(platform::RouteCommand(1, chain));
    // The application has a handler for 2, but the frame's rule, which comes from another target
    // in the chain, says no, and the handler may not run.
    EXPECT_FALSE(platform::RouteCommand(2, chain));  // disabled by the frame's rule
    EXPECT_FALSE(platform::RouteCommand(3, chain));  // nobody handles it
    // Three commands were routed and one handler ran: the page's, which hides the application's
    // handler for the same command.
    EXPECT_EQ(ran, std::vector<std::string>{"page 1"});
    // Command 1 has no rule anywhere, and a handler is enough to enable it. Command 3 has neither
    // and is disabled.
    EXPECT_TRUE(platform::IsCommandEnabled(1, chain));
    EXPECT_FALSE(platform::IsCommandEnabled(2, chain));
    EXPECT_FALSE(platform::IsCommandEnabled(3, chain));
}

TEST(FileDialogsTest, TheExtensionIsWhatFollowsTheLastDotOfTheName) {
    // The extension keeps its case. In "/videos.d/clip" the last dot of the whole path belongs to
    // the folder, so the name has no extension, and a dot at the very end leaves an empty one.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("/videos/clip.mp4"), QStringLiteral("mp4")},
        {QStringLiteral("/videos/clip.final.MOV"), QStringLiteral("MOV")},
        {QStringLiteral("/videos.d/clip"), QString()},
        {QStringLiteral("/videos/clip."), QString()},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(platform::FileExtensionOf(path), extension) << path.toStdString();
}

TEST(FontsTest, TheCellComesNearestTheAskedHeight) {
    // The cell is the ascent and the descent together, without the leading between lines.
    const auto cellAt = [](int pixels) {
        QFont font(QStringLiteral("Open Sans"));
        font.setPixelSize(pixels);
        const QFontMetricsF metrics(font);
        return metrics.ascent() + metrics.descent();
    };
    for (int height : {14, 15, 16}) {
        const QFont font = platform::FontByCellHeight(QStringLiteral("Open Sans"), height);
        const int pixels = font.pixelSize();
        // One pixel smaller and one larger must come no nearer to the asked height than the chosen
        // size. A tie is allowed, so either of two equally near sizes passes.
        for (int other : {pixels - 1, pixels + 1})
            EXPECT_LE(std::abs(cellAt(pixels) - height), std::abs(cellAt(other) - height)) << height;
        // family() gives the name that was asked for, even if the system had to put another font
        // in its place.
        EXPECT_EQ(font.family(), QStringLiteral("Open Sans"));
        EXPECT_EQ(font.weight(), QFont::Normal);
    }
}

TEST(FileSystemTest, PathsOnFileSystemsTheSystemMakesUpAreKnownAlsoBeforeTheyExistAndThroughLinks) {
    const testsupport::TempDir dir;
    const QString here = QString::fromStdString(dir.path().string());
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), here + QStringLiteral("/to-proc")));
    struct Case {
        QString path;
        bool pseudo;
    };
    // A path that does not exist must be judged by the part of it that does: "/proc/nope/clip.mp4"
    // by /proc, and "not yet/clip.mp4" by the temporary folder. "/procedures" only begins with the
    // same letters as /proc, so comparing text without regard to the separator would get it wrong.
    const Case cases[] = {
        {QStringLiteral("/proc"), true}, {QStringLiteral("/proc/nope/clip.mp4"), true}, {QStringLiteral("/sys/kernel"), true},
        {QStringLiteral("/dev/null"), true}, {QStringLiteral("/dev/shm/clip.mp4"), true},
        {here + QStringLiteral("/to-proc/nope.mp4"), true}, {here + QStringLiteral("/clip.mp4"), false},
        {here + QStringLiteral("/not yet/clip.mp4"), false}, {QStringLiteral("/procedures/clip.mp4"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsOnPseudoFileSystem(c.path), c.pseudo) << c.path.toStdString();
}

TEST(FileSystemTest, AFolderListsWhenItsEntriesCanBeReadAndNotWhenItIsNoFolder) {
    const testsupport::TempDir dir;
    testsupport::writeFile(dir / "file", "x");
    const auto q = [](const std::filesystem::path& path) { return QString::fromStdString(path.string()); };
    EXPECT_TRUE(platform::FolderListsWithin(q(dir.path()), std::chrono::seconds(10)));
    // Ten seconds is ample for a local folder, so false is meant to come from the error and not
    // from the time limit.
    EXPECT_FALSE(platform::FolderListsWithin(q(dir / "file"), std::chrono::seconds(10)));
    EXPECT_FALSE(platform::FolderListsWithin(q(dir / "gone"), std::chrono::seconds(10)));
}

TEST(ProgramLauncherTest, TheArgumentVectorArrivesWholeAndTheCallWaitsForTheEnd) {
    testsupport::TempDir dir;
    const std::string record = (dir / "argv").string();
    // The shell here is the started program itself, given its script as data, not a launcher.
    const QString script = QStringLiteral("printf '%s|' \"$0\" \"$@\" > '%1'; sleep 0.2; echo done >> '%1'").arg(QString::fromStdString(record));
    EXPECT_TRUE(platform::StartProgramAndWait(QStringLiteral("/bin/sh"),
                                              {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("/path with blanks/clip.mp4")}));
    EXPECT_EQ(testsupport::readFile(record), "/path with blanks/clip.mp4|done\n");
    // A program that cannot be started has to be reported as false.
    EXPECT_FALSE(platform::StartProgramAndWait(QString::fromStdString((dir / "missing").string()), {QStringLiteral("x")}));
}

}  // namespace
