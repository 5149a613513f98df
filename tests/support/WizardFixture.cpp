#include "WizardFixture.h"
#include "SystemWaits.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "platform/ProgramPaths.h"
#include "shell/ShellWindows.h"
#include "workflow/DlgProgress.h"
#include "workflow/WizardPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QSettings>
#include <QTimer>
#include <filesystem>

void WizardTest::SetUp() {
    QSettings().clear();  // each test starts with a profile of its own
    std::filesystem::create_directory(m_dir / "bin");
    platform::SetProgramFilePathForTesting(QString::fromStdString((m_dir / "bin" / "orvane-video-repair").string()));
    m_boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    m_dialogs = std::make_unique<platform::ScriptedFileDialogs>();
    m_windows = std::make_unique<ShellWindows>();
    m_app = std::make_unique<COrvane_Video_RecoveryApp>(*m_windows);
    ASSERT_TRUE(m_app->InitInstance());
}

void WizardTest::TearDown() {
    m_app.reset();
    m_windows.reset();
    m_dialogs.reset();
    m_boxes.reset();
    platform::SetProgramFilePathForTesting(QString());
}

QString WizardTest::ProgramFolder() const { return QString::fromStdString((m_dir / "bin").string()); }

void WizardTest::InstallTool(const QString& toolName) const {
    testsupport::writeFile((m_dir / "bin" / toolName.toStdString()), "");
}

QString WizardTest::MakeFile(const std::string& name, const std::string& bytes) const {
    testsupport::writeFile(m_dir / name, bytes);
    return QString::fromStdString((m_dir / name).string());
}

void WizardTest::OnceDialogRuns(std::function<void(CDlgProgress*)> work) {
    // Queued before the command starts, so it runs first once the dialog's loop turns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this, work] { work(m_app->m_pProgressDlg); }, Qt::QueuedConnection);
}

void WizardTest::OnceTheJobWaitsOn(const std::filesystem::path& source, std::function<void(CDlgProgress*)> work) {
    OnceDialogRuns([source, work](CDlgProgress* dialog) {
        auto* poll = new QTimer(dialog);
        QObject::connect(poll, &QTimer::timeout, dialog, [source, work, dialog, poll] {
            if (!testsupport::aThreadWaitsOn(testsupport::descriptorsOn(source))) return;
            poll->stop();
            work(dialog);
        });
        poll->start(5);
    });
}

void WizardTest::RestartWizard() {
    m_app.reset();
    m_windows = std::make_unique<ShellWindows>();
    m_app = std::make_unique<COrvane_Video_RecoveryApp>(*m_windows);
    ASSERT_TRUE(m_app->InitInstance());
}

QStringList WizardTest::FilesLeftInProgramFolder() const {
    QStringList files = QDir(ProgramFolder()).entryList(QDir::Files);
    files.removeAll(QStringLiteral("ZMTE"));
    files.removeAll(QStringLiteral("ZMTS"));
    files.removeAll(QStringLiteral("ZMTD"));
    files.removeAll(QStringLiteral("ZMTP"));
    return files;
}

// The shell made the pages from these classes.
COrvane_Video_RecoveryView* WizardTest::RepairView() const { return static_cast<COrvane_Video_RecoveryView*>(m_app->m_pRepairView); }

CSaveOptionView* WizardTest::SaveView() const { return static_cast<CSaveOptionView*>(m_app->m_pSaveView); }

void WizardTest::PressBack() const { SaveView()->OnBack(); }
