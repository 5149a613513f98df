// Start-up: the single-instance check, the profile settings, the popup menu registration, the
// installation's settings and the scripted answers of end-to-end runs.
#include "ShellFixture.h"
#include "TempDir.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/ScriptedResponses.h"
#include "platform/SingleInstanceGuard.h"
#include "resources/InstallationDefaults.h"
#include "resources/ResourceIds.h"
#include "shell/MainFrm.h"
#include "shell/ScriptedAnswersFile.h"
#include "shell/ShellWindows.h"
#include "workflow/ContextMenuManager.h"
#include "workflow/InstallationSettings.h"
#include "workflow/InstanceGuard.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/RecentFileList.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <unistd.h>

// Three guards, made in this order, give the two ways of being refused: the first takes the lock,
// the second finds it taken, and the third has no folder to put its lock in. Each case then runs
// InitInstance with one refused guard installed and checks that it returns false, leaves no main
// window and shows exactly one box.
TEST(StartupTest, AnInstanceThatMayNotRunSaysWhyAndShowsNoWindow) {
    const testsupport::TempDir dir;
    // The process id keeps the name apart from that of another run of these tests going on at the
    // same time.
    const QString name = QStringLiteral("orvane-shell-test-%1").arg(::getpid());
    const QString lock = QString::fromStdString((dir / ".lock").string());
    const platform::SingleInstanceGuard first(lock, name);
    const platform::SingleInstanceGuard second(lock, name);
    // In a folder that does not exist.
    const platform::SingleInstanceGuard unmade(QString::fromStdString((dir / "gone" / ".lock").string()), name + QStringLiteral("-unmade"));
    // These must hold before the cases make sense: the second guard's refusal depends on the first
    // one still living, and the third guard's failure text becomes part of an expected message.
    ASSERT_FALSE(first.AnotherInstanceRunning());
    ASSERT_TRUE(second.AnotherInstanceRunning());
    ASSERT_FALSE(unmade.Failure().isEmpty());
    struct Case {
        const char* name;
        const platform::SingleInstanceGuard* guard;
        QString text;
        unsigned style;
    };
    const Case cases[] = {
        {"another instance runs", &second, QStringLiteral("Another instance of the application is already running."),
         platform::MB_OK | platform::MB_ICONINFORMATION},
        {"the check cannot be made", &unmade,
         QStringLiteral("The application could not check whether another instance is already running (%1).\n"
                        "It will not start, so that two instances never work in the program's folder at once.")
             .arg(unmade.Failure()),
         platform::MB_OK | platform::MB_ICONWARNING},
    };
    for (const Case& c : cases) {
        // Name and icon belong to the whole process, so an earlier case or test may have set them.
        // Resetting both means the caption and icon seen below can only have been set during this
        // InitInstance.
        QApplication::setApplicationName(QStringLiteral("not yet named"));
        QApplication::setWindowIcon(QIcon());
        struct Shown {
            QString text;
            unsigned style;
            QString caption;
            bool icon;  // the box's, as the frame does not exist
        };
        std::vector<Shown> shown;
        // Name and icon are read at the moment the box is shown, not after InitInstance returns,
        // so setting them too late would fail the test.
        platform::SetMessageBoxResponder([&shown](const QString& text, unsigned style) {
            shown.push_back({text, style, QApplication::applicationName(), !QApplication::windowIcon().isNull()});
            return platform::IDOK;
        });
        SetInstanceGuard(c.guard);
        ShellWindows windows;
        COrvane_Video_RecoveryApp app(windows);
        const bool running = app.InitInstance();
        // Guard and responder are process-wide, while the guards and the vector captured by
        // reference are locals. Both are taken back before the checks, so that a failing ASSERT,
        // which returns at once, leaves no dangling pointer for later tests.
        SetInstanceGuard(nullptr);
        platform::SetMessageBoxResponder({});

        EXPECT_FALSE(running) << c.name;
        EXPECT_EQ(app.MainWindow(), nullptr) << c.name;
        // This stops the test on an empty list before the checks below index its first entry.
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].text, c.text) << c.name;
        EXPECT_EQ(shown[0].style, c.style) << c.name;
        EXPECT_EQ(shown[0].caption, QStringLiteral("Orvane Video Repair")) << c.name;
        EXPECT_TRUE(shown[0].icon) << c.name;
    }
}

TEST_F(ShellTest, RecentFileListKeepsTheFourNewestAcrossRuns) {
    CRecentFileList written(4, nullptr);
    // Adding a file again moves it to the front instead of listing it twice. After the second
    // /a.mp4 the list is a, c, b; /d.mp4 makes it d, a, c, b; /e.mp4 pushes out b, the oldest, and
    // leaves e, d, a, c.
    for (const char* file : {"/a.mp4", "/b.mp4", "/c.mp4", "/a.mp4", "/d.mp4", "/e.mp4"}) written.Add(QString::fromLatin1(file));
    EXPECT_EQ(written.Files(), (QStringList{"/e.mp4", "/d.mp4", "/a.mp4", "/c.mp4"}));
    written.WriteList();

    // A separate list object stands for the next run: it can only get the files from what
    // WriteList stored.
    CRecentFileList read(4, nullptr);
    read.ReadList();
    EXPECT_EQ(read.Files(), written.Files());
}

TEST_F(ShellTest, EditPopupMenuIsRegisteredWithItsThreeCommands) {
    CContextMenuManager* menus = m_app->ContextMenus();
    ASSERT_NE(menus, nullptr);
    QMenu* edit = menus->Menu(ids::IDR_POPUP_EDIT);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->title(), QStringLiteral("Edit"));

    ASSERT_TRUE(menus->ShowPopupMenu(ids::IDR_POPUP_EDIT, QPoint(10, 10), [this] { return Frame()->CommandChain(); }));
    QStringList items;
    // The enabled states are read while the menu is still up, after ShowPopupMenu was given the
    // frame's command chain to ask.
    for (QAction* item : edit->actions()) {
        items << item->text();
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();  // nothing handles them
    }
    edit->hide();
    EXPECT_EQ(items, (QStringList{"Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}));
    EXPECT_FALSE(menus->ShowPopupMenu(ids::IDR_MAINFRAME, QPoint(), {}));
}

TEST_F(ShellTest, InstallationSettingsFileOverridesTheBuiltInValues) {
    // ShellTest's file names all three.
    const InstallationSettings fromFile = LoadInstallationSettings();
    EXPECT_EQ(fromFile.WebSiteAddress(), QStringLiteral("https://web.test.example/"));
    EXPECT_EQ(fromFile.HomePageAddress(), QStringLiteral("https://web.test.example/video-repair/"));
    EXPECT_EQ(fromFile.HowToUseAddress(), QStringLiteral("https://web.test.example/video-repair/how-to-use.html"));
    EXPECT_EQ(fromFile.salesEmail, kTestSalesEmail);
    EXPECT_EQ(fromFile.supportEmail, kTestSupportEmail);

    // Asserted, because with the file still in place the next load would repeat the test's
    // addresses and say nothing about the built-in ones.
    ASSERT_TRUE(QFile::remove(InstallationSettingsFilePath()));
    // Without the file: the values this build was configured with, whatever they are.
    const InstallationSettings builtIn = LoadInstallationSettings();
    EXPECT_EQ(builtIn.webHost, QString::fromUtf8(kDefaultWebHost));
    EXPECT_EQ(builtIn.salesEmail, QString::fromUtf8(kDefaultSalesEmail));
    EXPECT_EQ(builtIn.supportEmail, QString::fromUtf8(kDefaultSupportEmail));
    EXPECT_FALSE(builtIn.webHost.isEmpty());

    // A blank value keeps the built-in one.
    testsupport::writeFile(m_dir / "bin" / "orvane-video-repair.ini", "[Installation]\nWebHost=  \nSalesEmail=s@test.example\n");
    const InstallationSettings partly = LoadInstallationSettings();
    // WebHost holds only blanks and SupportEmail is absent, and both fall back; SalesEmail alone
    // is replaced, so the fallback works value by value and not for the whole file.
    EXPECT_EQ(partly.webHost, builtIn.webHost);
    EXPECT_EQ(partly.salesEmail, QStringLiteral("s@test.example"));
    EXPECT_EQ(partly.supportEmail, builtIn.supportEmail);
}

TEST(ScriptedAnswersFileTest, AnswersInOrderAndLogsWhatWasShown) {
    const testsupport::TempDir dir;
    const QString answers = QString::fromStdString((dir / "answers").string());
    // The comment and the empty line are no answers, which leaves three: yes, choose and cancel.
    testsupport::writeFile(dir / "answers", "# a comment\nyes\n\nchoose /videos/clip.mp4\ncancel\n");
    EXPECT_EQ(ScriptedAnswersFile::Open(answers + QStringLiteral(".missing")), nullptr);
    {
        // The inner block ends the object's life before the log is read below.
        const std::unique_ptr<ScriptedAnswersFile> scripted = ScriptedAnswersFile::Open(answers);
        ASSERT_NE(scripted, nullptr);
        EXPECT_EQ(platform::ShowMessageBox(QStringLiteral("First?"), platform::MB_YESNO | platform::MB_ICONQUESTION), platform::IDYES);
        // The next answer is a choose line, which does not fit a message box. The box gets No and
        // the line stays in the queue, so the file dialog that follows still receives its path.
        EXPECT_EQ(platform::ShowMessageBox(QStringLiteral("Second\nline"), platform::MB_YESNO), platform::IDNO);  // unanswered
        const auto chosen = platform::ShowFileDialog(nullptr, platform::FileDialogKind::Open, {});
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->path, QStringLiteral("/videos/clip.mp4"));
        EXPECT_FALSE(platform::ShowFileDialog(nullptr, platform::FileDialogKind::Save, {}).has_value());
    }
    // The numbers are the style bits in hex: MB_YESNO is 0x4 and MB_ICONQUESTION 0x20, together
    // 0x24. A line break in a text is logged as a backslash and n, so that one box stays one line.
    EXPECT_EQ(testsupport::readFile(dir / "answers.log"),
              "message 0x24 First?\nmessage 0x4 Second\\nline\ndialog open\ndialog save\n");
}
