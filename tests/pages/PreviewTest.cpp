#include "TempDir.h"
#include "PageProbes.h"
#include "ProcessRun.h"
#include "WizardFixture.h"
#include "pages/SaveOptionView.h"
#include "workflow/WizardFrame.h"
#include "platform/MessageBox.h"
#include "workflow/PathRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class PreviewTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        qputenv("ZMTP_STANDIN_RECORD", Record().c_str());
    }
    void TearDown() override {
        qunsetenv("ZMTP_STANDIN_RECORD");
        qunsetenv("ZMTP_STANDIN_GATE");
        WizardTest::TearDown();
    }
    std::string Record() const { return (m_dir / "zmtp-argv").string(); }
    void InstallPlayer() const {
        std::filesystem::copy_file(ZMTP_STANDIN, (m_dir / "bin" / "ZMTP"));
    }
    // The stand-in player, kept running until a byte arrives in the FIFO returned (empty on failure).
    std::string InstallGatedPlayer() const {
        InstallPlayer();
        const std::string gate = (m_dir / "gate").string();
        if (mkfifo(gate.c_str(), 0600) != 0) return {};
        qputenv("ZMTP_STANDIN_GATE", gate.c_str());
        return gate;
    }
    // Lets the gated player end. The player holds the FIFO open, so this cannot block; without a
    // player it fails.
    static void EndGatedPlayer(const std::string& gate) {
        const int fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            EXPECT_EQ(write(fd, "x", 1), 1);
            close(fd);
        }
    }
    // The argument vector the stand-in player was started with.
    std::vector<std::string> PlayerArguments() const {
        std::vector<std::string> arguments;
        const std::string bytes = testsupport::readFile(Record());
        for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(bytes.substr(start, end - start));
        return arguments;
    }
};

struct PathCase {
    QString source;
    std::string received;
};

TEST_F(PreviewTest, ThePlayerGetsTheTrimmedSourcePathAsItsWholeArgumentVector) {
    InstallPlayer();
    const std::string dir = m_dir.path().string();
    const PathCase cases[] = {
        {QString::fromStdString("  " + dir + "/clip.mp4  "), dir + "/clip.mp4"},
        {QString::fromStdString(dir + "/my videos/holiday clip.mp4"), dir + "/my videos/holiday clip.mp4"},
        {QString::fromStdString("\t" + dir + "/clip.mp4 \n"), dir + "/clip.mp4"},
    };
    for (const PathCase& path : cases) {
        std::filesystem::remove(Record());
        m_app->SetSource(path.source, m_app->SourceExt());
        SaveView()->OnPreview();
        EXPECT_EQ(PlayerArguments(), std::vector<std::string>{path.received});
        EXPECT_EQ(m_app->SourcePath(), path.source);  // the selection itself is untouched
    }
    EXPECT_TRUE(m_boxes->Records().empty());
}

TEST_F(PreviewTest, ThePlayerPlaysWhatSaveWillWrite) {
    InstallPlayer();
    InstallRepairTools();
    for (const QString& tool : {QStringLiteral("ZMTS"), QStringLiteral("ZMTD")}) InstallTool(tool);
    const QString source = MakeFile("clip.mp4", "damaged");
    const auto previewed = [this] {
        std::filesystem::remove(Record());
        SaveView()->OnPreview();
        return PlayerArguments();
    };

    SelectSource(source);
    RepairToolScript("output MENDED\n"
                     R"(out {"verdict": "mended", "findings": [{"code": "damaged_packets_dropped", "text": "Dropped 2 damaged video packets."}], )"
                     R"("streams": [{}], "pictures": 8, "pictures_seen": 10, "tracks_seen": 1})");
    Repair();
    ASSERT_FALSE(m_app->MendedFilePath().isEmpty());
    EXPECT_EQ(previewed(), std::vector<std::string>{m_app->MendedFilePath().toStdString()});

    // Once saved, the mended file is gone and the saved copy is what a second save writes.
    m_dialogs->Choose(QString::fromStdString((m_dir / "out").string()));
    SaveView()->OnBrowse();
    SaveView()->OnSave();
    EXPECT_EQ(previewed(), std::vector<std::string>{(m_dir / "out_(recovered).mp4").string()});

    PressBack();
    RepairToolScript(R"(out {"verdict": "healthy", "findings": [], "streams": [{}], "pictures": 10, "pictures_seen": 10, "tracks_seen": 1})");
    Repair();
    EXPECT_EQ(previewed(), std::vector<std::string>{source.toStdString()});
}

TEST_F(PreviewTest, AMissingPlayerIsReportedAndNothingStarts) {
    m_app->SetSource(MakeFile("clip.mp4", "data"), m_app->SourceExt());
    SaveView()->OnPreview();
    ASSERT_EQ(m_boxes->Records().size(), 1u);
    EXPECT_EQ(m_boxes->Records()[0].text, GetToolPath(QStringLiteral("ZMTP")) + QStringLiteral(" not found.\nPlease check whether software is properly installed."));
    EXPECT_EQ(m_boxes->Records()[0].style, platform::MB_OK | platform::MB_ICONWARNING);
    EXPECT_FALSE(std::filesystem::exists(Record()));
}

TEST_F(PreviewTest, PreviewReturnsOnlyAfterThePlayerHasEnded) {
    const std::string gate = InstallGatedPlayer();
    ASSERT_FALSE(gate.empty());
    m_app->SetSource(MakeFile("clip.mp4", "data"), m_app->SourceExt());

    std::atomic<bool> previewReturned{false};
    bool runningWhilePreviewWaited = false;
    std::thread releaser([&] {
        const bool started = testsupport::waitUntil([&] { return std::filesystem::exists(Record()); }, std::chrono::seconds(30));
        runningWhilePreviewWaited = started && !previewReturned;
        EndGatedPlayer(gate);
    });
    SaveView()->OnPreview();
    previewReturned = true;
    releaser.join();
    EXPECT_TRUE(runningWhilePreviewWaited);
    EXPECT_EQ(PlayerArguments(), std::vector<std::string>{m_app->SourcePath().toStdString()});
}

TEST_F(PreviewTest, WhileThePlayerRunsTheWizardIsServedButWhatIsClickedNeverRuns) {
    const std::string gate = InstallGatedPlayer();
    ASSERT_FALSE(gate.empty());
    m_app->SetSource(MakeFile("clip.mp4", "data"), m_app->SourceExt());
    m_app->SwitchPage(1);

    // A user clicks Back and Save while the player runs. The clicks wait in the queue ahead of a
    // call that says the wizard serves its windows; the player ends only once that call ran (or
    // the wait gives up).
    for (QWidget* button : {static_cast<QWidget*>(SaveView()->m_btnBack), static_cast<QWidget*>(SaveView()->m_btnSave)}) {
        const QPointF centre = QRectF(button->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(button, new QMouseEvent(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                                                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                Qt::NoModifier));
    }
    std::atomic<bool> served{false};
    QMetaObject::invokeMethod(qApp, [&served] { served = true; }, Qt::QueuedConnection);
    bool servedWhilePlaying = false;
    std::thread releaser([&] {
        const bool started = testsupport::waitUntil([&] { return std::filesystem::exists(Record()); }, std::chrono::seconds(30));
        servedWhilePlaying = started && testsupport::waitUntil([&] { return served.load(); }, std::chrono::seconds(10));
        EndGatedPlayer(gate);
    });
    SaveView()->OnPreview();
    releaser.join();
    QCoreApplication::processEvents();  // whatever still waits in the queue
    EXPECT_TRUE(servedWhilePlaying);
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), SaveView());  // Back did not run
    EXPECT_FALSE(m_app->RepairPageActive());
    EXPECT_TRUE(m_boxes->Records().empty());  // nor did Save, which would ask for a destination
}

// A user sees that the player is in charge: the page lies under a grey veil while it plays, and
// shows as before once it has ended.
TEST_F(PreviewTest, WhileThePlayerRunsThePageIsGreyed) {
    const std::string gate = InstallGatedPlayer();
    ASSERT_FALSE(gate.empty());
    m_app->SetSource(MakeFile("clip.mp4", "data"), m_app->SourceExt());
    m_app->SwitchPage(1);
    const QPoint plain(5, SaveView()->height() - 5);  // the page's white, away from every control
    const QPoint preview = SaveView()->m_btnPreview->geometry().center();
    const QImage before = Grab(SaveView());
    ASSERT_EQ(before.pixel(plain), qRgb(255, 255, 255));

    // Grabbed on the UI thread, which serves the windows while the player runs.
    QImage during;
    std::atomic<bool> grabbed{false};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!std::filesystem::exists(Record()) || grabbed) return;
        during = Grab(SaveView());
        grabbed = true;
    });
    poll.start(10);
    std::thread releaser([&] {
        testsupport::waitUntil([&] { return grabbed.load(); }, std::chrono::seconds(30));
        EndGatedPlayer(gate);
    });
    SaveView()->OnPreview();
    releaser.join();
    poll.stop();
    ASSERT_TRUE(grabbed);
    const QRgb grey = during.pixel(plain);
    EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey) && qRed(grey) < 224) << std::hex << grey;
    EXPECT_NE(during.pixel(preview), before.pixel(preview));  // the buttons lie under it too
    const QImage after = Grab(SaveView());
    EXPECT_EQ(after.pixel(plain), before.pixel(plain));
}

}  // namespace
