/*
 * Gives each test a freshly initialised app whose program folder is m_dir/bin, with scripted
 * message boxes and file dialogs created ahead of it. The helpers place files there, run work
 * inside the progress dialog's loop and list what a command left behind.
 */
#include "WizardFixture.h"
#include "platform/ProgramPaths.h"
#include "workflow/DlgProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <filesystem>

void WizardTest::SetUp() {
    std::filesystem::create_directory(m_dir / "bin");
    // Set before InitInstance, so startup code asking for the program path already gets the test
    // folder.
    platform::SetProgramFilePathForTesting(QString::fromStdString((m_dir / "bin" / "orvane-video-repair").string()));
    m_boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    m_dialogs = std::make_unique<platform::ScriptedFileDialogs>();
    m_app = std::make_unique<COrvane_Video_RecoveryApp>();
    ASSERT_TRUE(m_app->InitInstance());
}

void WizardTest::TearDown() {
    // Reverse order of SetUp: the app goes while the scripted boxes and dialogs still exist.
    m_app.reset();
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

// The dialog pointer is read when the queued call runs, not here, because the dialog need not
// exist yet.
void WizardTest::OnceDialogRuns(std::function<void(CDlgProgress*)> work) {
    // Queued before the command starts, so it runs first once the dialog's loop turns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this, work] { work(m_app->m_pProgressDlg); }, Qt::QueuedConnection);
}

QStringList WizardTest::FilesLeftInProgramFolder() const {
    QStringList files = QDir(ProgramFolder()).entryList(QDir::Files);
    // Only exact names are dropped: ZMTE and out.avi leave out.avi.
    files.removeAll(QStringLiteral("ZMTE"));
    files.removeAll(QStringLiteral("ZMTS"));
    files.removeAll(QStringLiteral("ZMTD"));
    files.removeAll(QStringLiteral("ZMTP"));
    return files;
}
