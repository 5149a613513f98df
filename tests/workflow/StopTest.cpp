// Stopping a repair. The source is a FIFO, so the test decides when each block arrives and
// nothing depends on timing.
#include "WizardFixture.h"
#include "platform/MessageBox.h"
#include "workflow/DlgProgress.h"
#include "workflow/RepairCopy.h"
#include "workflow/WizardFrame.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <fcntl.h>
#include <semaphore>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::IDNO;
using platform::IDYES;
using platform::MB_ICONINFORMATION;
using platform::MB_YESNO;

class StopTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        InstallTool(QStringLiteral("ZMTE"));
        m_fifo = (m_dir / "stream.mp4").string();
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        m_app->m_strSourcePath = QString::fromStdString(m_fifo);
        m_app->m_strSourceExt = QStringLiteral("mp4");
    }

    // Feeds the FIFO: `blocksBefore` blocks once the job has opened it, then waits for the
    // test's signal and sends `blocksAfter` more before closing it.
    std::thread Feeder(int blocksBefore, int blocksAfter) {
        return std::thread([this, blocksBefore, blocksAfter] {
            const int fd = ::open(m_fifo.c_str(), O_WRONLY);  // waits for the job's open
            const std::string block(kRepairBlockSize, 'b');
            for (int i = 0; i < blocksBefore; ++i) EXPECT_EQ(::write(fd, block.data(), block.size()), ssize_t(block.size()));
            m_stopAnswered.acquire();
            for (int i = 0; i < blocksAfter; ++i) EXPECT_EQ(::write(fd, block.data(), block.size()), ssize_t(block.size()));
            ::close(fd);
        });
    }

    // Presses Stop once the job reports that the copy starts, then lets the feeder go on.
    void StopOnceCopying() {
        OnceDialogRuns([this](CDlgProgress* dialog) {
            QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [this, dialog](int position) {
                if (position != 40) return;
                dialog->OnStop();
                m_stopAnswered.release();
            });
        });
    }

    std::string m_fifo;
    std::binary_semaphore m_stopAnswered{0};
};

TEST_F(StopTest, YesStopsAtTheNextBlockKeepsTheRepairPageAndDeletesTheCopy) {
    m_boxes->Answer(IDYES);
    std::thread feeder = Feeder(0, 1);
    StopOnceCopying();
    m_app->OnRepair();
    feeder.join();

    ASSERT_EQ(m_boxes->Records().size(), 1u);
    EXPECT_EQ(m_boxes->Records()[0].text, QStringLiteral("Are you sure, stop Repair?"));
    EXPECT_EQ(m_boxes->Records()[0].style, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_TRUE(m_app->m_bStop);
    EXPECT_EQ(m_app->m_bRepairPageActive, 1);
    EXPECT_EQ(m_app->m_pMainWnd->GetActiveView(), m_app->m_pPages[0]);
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty()) << FilesLeftInProgramFolder().join(' ').toStdString();
    EXPECT_EQ(m_app->m_strSourcePath.toStdString(), m_fifo);  // the selection stays
}

TEST_F(StopTest, NoLetsTheJobFinish) {
    m_boxes->Answer(IDNO);
    std::thread feeder = Feeder(2, 3);
    StopOnceCopying();
    m_app->OnRepair();
    feeder.join();

    EXPECT_EQ(m_boxes->Texts(), QStringList{QStringLiteral("Are you sure, stop Repair?")});
    EXPECT_FALSE(m_app->m_bStop);
    EXPECT_EQ(m_app->m_bRepairPageActive, 0);
    EXPECT_EQ(m_app->m_pMainWnd->GetActiveView(), m_app->m_pPages[1]);
    EXPECT_TRUE(FilesLeftInProgramFolder().isEmpty());
}

TEST_F(StopTest, EscapeAsksTheStopQuestionAndEnterDoesNothing) {
    m_boxes->Answer(IDYES);
    std::thread feeder = Feeder(0, 1);
    OnceDialogRuns([this](CDlgProgress* dialog) {
        QObject::connect(dialog, &CDlgProgress::progressChanged, dialog, [this, dialog](int position) {
            if (position != 40) return;
            for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(dialog, &press);
            }
            m_stopAnswered.release();
        });
    });
    m_app->OnRepair();
    feeder.join();
    EXPECT_EQ(m_boxes->Texts(), QStringList{QStringLiteral("Are you sure, stop Repair?")});
    EXPECT_TRUE(m_app->m_bStop);
    EXPECT_EQ(m_app->m_pMainWnd->GetActiveView(), m_app->m_pPages[0]);
}

TEST_F(StopTest, ANewDialogClearsAnOldStopFlag) {
    m_app->m_bStop = true;  // left from an earlier stopped repair
    std::thread feeder = Feeder(1, 0);
    m_stopAnswered.release();  // nobody presses Stop this time
    m_app->OnRepair();
    feeder.join();
    EXPECT_FALSE(m_app->m_bStop);
    EXPECT_EQ(m_app->m_pMainWnd->GetActiveView(), m_app->m_pPages[1]);
}

}  // namespace
