// Stopping a repair. The source is a FIFO, so the test decides when each block arrives and
// nothing depends on timing.
#include "FifoFeeder.h"
#include "ProcessRun.h"
#include "SystemWaits.h"
#include "WizardFixture.h"
#include "platform/BlockCopy.h"
#include "platform/MessageBox.h"
#include "workflow/DlgProgress.h"
#include "workflow/WizardFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <memory>
#include <sys/stat.h>

namespace {

using platform::IDNO;
using platform::IDYES;
using platform::MB_ICONQUESTION;
using platform::MB_YESNO;

class StopTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        InstallRepairTools();
        m_fifo = m_dir / "stream.mp4";
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        m_app->SetSource(QString::fromStdString(m_fifo.string()), QStringLiteral("mp4"));
    }

    // Feeds the FIFO: `blocksBefore` blocks once the job has opened it, then, once released,
    // `blocksAfter` more before closing it.
    void Feed(int blocksBefore, int blocksAfter) {
        const std::string block(platform::kCopyBlockSize, 'b');
        std::string before, after;
        for (int i = 0; i < blocksBefore; ++i) before += block;
        for (int i = 0; i < blocksAfter; ++i) after += block;
        m_feeder = std::make_unique<testsupport::FifoFeeder>(m_fifo, before, after);
    }

    // Presses Stop once the job reports that the copy starts, then lets the feeder go on.
    void StopOnceCopying() {
        OnceDialogRuns([this](CDlgProgress* dialog) {
            QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [this, dialog](int position) {
                if (position != 40) return;
                dialog->OnStop();
                m_feeder->Release();
            });
        });
    }

    bool OnRepairPage() const {
        return m_app->RepairPageActive() && m_app->MainWindow()->GetActiveView() == m_app->Page(0);
    }

    std::filesystem::path m_fifo;
    std::unique_ptr<testsupport::FifoFeeder> m_feeder;
};

TEST_F(StopTest, YesStopsAtTheNextBlockKeepsTheRepairPageAndDeletesTheCopy) {
    m_boxes->Answer(IDYES);
    Feed(0, 1);
    StopOnceCopying();
    m_app->OnRepair();
    m_feeder->Join();

    ASSERT_EQ(m_boxes->Records().size(), 1u);
    EXPECT_EQ(m_boxes->Records()[0].text, QStringLiteral("Are you sure, stop Repair?"));
    EXPECT_EQ(m_boxes->Records()[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(m_app->Stopped());
    EXPECT_TRUE(OnRepairPage());
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
    EXPECT_EQ(m_app->SourcePath().toStdString(), m_fifo.string());  // the selection stays
}

TEST_F(StopTest, NoLetsTheJobFinish) {
    m_boxes->Answer(IDNO);
    Feed(2, 3);
    StopOnceCopying();
    m_app->OnRepair();
    m_feeder->Join();

    EXPECT_EQ(m_boxes->Texts(), QStringList{QStringLiteral("Are you sure, stop Repair?")});
    EXPECT_FALSE(m_app->Stopped());
    EXPECT_FALSE(m_app->RepairPageActive());
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), m_app->Page(1));
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty());
}

TEST_F(StopTest, EscapeAsksTheStopQuestionAndEnterDoesNothing) {
    m_boxes->Answer(IDYES);
    Feed(0, 1);
    OnceDialogRuns([this](CDlgProgress* dialog) {
        QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [this, dialog](int position) {
            if (position != 40) return;
            for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(dialog, &press);
            }
            m_feeder->Release();
        });
    });
    m_app->OnRepair();
    m_feeder->Join();
    EXPECT_EQ(m_boxes->Texts(), QStringList{QStringLiteral("Are you sure, stop Repair?")});
    EXPECT_TRUE(m_app->Stopped());
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), m_app->Page(0));
}

TEST_F(StopTest, ClosingTheDialogAsksTheStopQuestionAndOnlyYesStops) {
    // Alt+F4 and the close box reach the dialog as a close request.
    for (const int answer : {IDNO, IDYES}) {
        m_boxes->Answer(answer);
        Feed(0, 1);
        bool closedAtOnce = true;
        OnceDialogRuns([this, &closedAtOnce](CDlgProgress* dialog) {
            QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [this, dialog, &closedAtOnce](int position) {
                if (position != 40) return;
                QCloseEvent close;
                QCoreApplication::sendEvent(dialog, &close);
                closedAtOnce = close.isAccepted();
                m_feeder->Release();
            });
        });
        const qsizetype before = m_boxes->Texts().size();
        m_app->OnRepair();
        m_feeder->Join();
        EXPECT_EQ(m_boxes->Texts().mid(before), QStringList{QStringLiteral("Are you sure, stop Repair?")}) << answer;
        EXPECT_FALSE(closedAtOnce) << answer;  // the job ends the dialog, never the close request
        EXPECT_EQ(m_app->Stopped(), answer == IDYES);
        EXPECT_EQ(OnRepairPage(), answer == IDYES);
        if (answer == IDNO) PressBack();
    }
}

TEST_F(StopTest, ARepairAfterAStoppedOneIsNotTakenForStopped) {
    m_boxes->Answer(IDYES);
    Feed(0, 1);
    StopOnceCopying();
    m_app->OnRepair();
    m_feeder->Join();
    ASSERT_TRUE(m_app->Stopped());

    Feed(1, 0);
    m_feeder->Release();  // nobody presses Stop this time
    m_app->OnRepair();
    m_feeder->Join();
    EXPECT_FALSE(m_app->Stopped());
    EXPECT_EQ(m_app->MainWindow()->GetActiveView(), m_app->Page(1));
}

TEST_F(StopTest, YesWhileTheSourceGivesNothingClosesTheDialogAndTheJobCleansUpWhenItReturns) {
    m_boxes->Answer(IDYES);
    Feed(1, 1);  // one block, then nothing until the test lets the second come
    OnceTheJobWaitsOn(m_fifo, [](CDlgProgress* dialog) { dialog->OnStop(); });
    m_app->OnRepair();  // before the source gives anything more

    EXPECT_FALSE(m_feeder->WentOnByItself());
    EXPECT_TRUE(m_app->Stopped());
    EXPECT_TRUE(OnRepairPage());
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();

    // The program ends meanwhile, without waiting for the job; then the source speaks again.
    m_app.reset();
    m_feeder->Release();
    m_feeder->Join();
    EXPECT_TRUE(testsupport::waitUntil([this] { return testsupport::descriptorsOn(m_fifo).empty(); }, std::chrono::seconds(30)))
        << "the job never let go of its source";
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
}

TEST_F(StopTest, YesWhileNothingHasOpenedTheSourceEndsTheJobBeforeItMakesACopy) {
    m_boxes->Answer(IDYES);
    // No writer ever comes: the job's open of the FIFO would wait for ever.
    OnceDialogRuns([](CDlgProgress* dialog) {
        QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [dialog](int position) {
            if (position == 10) dialog->OnStop();
        });
    });
    m_app->OnRepair();
    EXPECT_TRUE(m_app->Stopped());
    EXPECT_TRUE(OnRepairPage());
    EXPECT_TRUE(testsupport::descriptorsOn(m_fifo).empty());
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
}

}  // namespace
