/*
 * Surrounds each test with a complete wizard whose folder, environment and scripted answers are
 * the state the helpers share. Tests put tools, scripts and source files in place first, then
 * select a source and repair. Work meant for the progress dialog has to be queued before the
 * repair command, because the dialog's loop runs inside that command. The repair tool leaves a
 * numbered record per run, which is read back here as argument lists.
 */
#include "WizardFixture.h"
#include "SystemWaits.h"
#include "pages/Orvane_Video_RecoveryView.h"
#include "pages/SaveOptionView.h"
#include "platform/ProgramPaths.h"
#include "shell/ShellWindows.h"
#include "workflow/DlgProgress.h"
#include "workflow/WizardFrame.h"
#include "workflow/WizardPages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QSettings>
#include <QTimer>
#include <filesystem>

void WizardTest::SetUp() {
    QSettings().clear();  // each test starts with a profile of its own
    std::filesystem::create_directory(m_dir / "bin");
    // A prefix, not a file: the tool appends ".1", ".2" and so on, and exits with status 99 when
    // the variable is missing.
    qputenv("ZMTR_STANDIN_RECORD", (m_dir / "zmtr-run").c_str());
    qunsetenv("ZMTR_STANDIN_SCRIPT");
    platform::SetProgramFilePathForTesting(QString::fromStdString((m_dir / "bin" / "orvane-video-repair").string()));
    m_boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    m_dialogs = std::make_unique<platform::ScriptedFileDialogs>();
    m_windows = std::make_unique<ShellWindows>();
    m_app = std::make_unique<COrvane_Video_RecoveryApp>(*m_windows);
    ASSERT_TRUE(m_app->InitInstance());
}

// Undoes SetUp in reverse. The wizard was built on a reference to the windows object, so it goes
// first. Left to the member destructors, the scripted answers would go before the wizard, as they
// are declared after it.
void WizardTest::TearDown() {
    m_app.reset();
    m_windows.reset();
    m_dialogs.reset();
    m_boxes.reset();
    platform::SetProgramFilePathForTesting(QString());
    qunsetenv("ZMTR_STANDIN_RECORD");
    qunsetenv("ZMTR_STANDIN_SCRIPT");
}

QString WizardTest::ProgramFolder() const { return QString::fromStdString((m_dir / "bin").string()); }

void WizardTest::InstallTool(const QString& toolName) const {
    testsupport::writeFile((m_dir / "bin" / toolName.toStdString()), "");
}

void WizardTest::InstallRepairTools() const {
    InstallTool(QStringLiteral("ZMTE"));
    std::filesystem::copy_file(ZMTR_STANDIN, m_dir / "bin" / "ZMTR", std::filesystem::copy_options::overwrite_existing);
}

// The tool numbers a run by the first free record name, so removing the old records pairs the next
// run with the script's first section. Markers such as "zmtr-run.1.terminated" match the prefix
// and go too.
void WizardTest::RepairToolScript(const std::string& script) const {
    // A new script starts again with its first run.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        if (entry.path().filename().string().starts_with("zmtr-run.")) std::filesystem::remove(entry.path());
    testsupport::writeFile(m_dir / "zmtr-script", script);
    qputenv("ZMTR_STANDIN_SCRIPT", (m_dir / "zmtr-script").c_str());
}

// Stops at the first missing number. A NUL ends each argument, so the bytes "ZMTR", NUL, "a", NUL,
// NUL give "ZMTR", "a" and an empty argument.
std::vector<std::vector<std::string>> WizardTest::RepairToolRuns() const {
    std::vector<std::vector<std::string>> runs;
    for (int run = 1; std::filesystem::exists(m_dir / ("zmtr-run." + std::to_string(run))); ++run) {
        const std::string bytes = testsupport::readFile(m_dir / ("zmtr-run." + std::to_string(run)));
        std::vector<std::string>& arguments = runs.emplace_back();
        for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(bytes.substr(start, end - start));
    }
    return runs;
}

QString WizardTest::MakeFile(const std::string& name, const std::string& bytes) const {
    testsupport::writeFile(m_dir / name, bytes);
    return QString::fromStdString((m_dir / name).string());
}

void WizardTest::OnceDialogRuns(std::function<void(CDlgProgress*)> work) {
    // Queued before the command starts, so it runs first once the dialog's loop turns, when the
    // dialog is the window on top; dropped with the wizard when no dialog came.
    QMetaObject::invokeMethod(
        m_app.get(), [work] { work(qobject_cast<CDlgProgress*>(QApplication::activeModalWidget())); }, Qt::QueuedConnection);
}

void WizardTest::SelectSource(const QString& path) const {
    m_app->SetSource(path, QFileInfo(path).suffix());
}

std::vector<int> WizardTest::Repair() {
    std::vector<int> positions;
    OnceDialogRuns([&positions](CDlgProgress* dialog) {
        QObject::connect(dialog, &CDlgProgress::progressChanged, [&positions](int p) { positions.push_back(p); });
    });
    m_app->OnRepair();
    return positions;
}

bool WizardTest::OnSavePage() const {
    return m_app->MainWindow()->GetActiveView() == m_app->Page(1) && !m_app->RepairPageActive();
}

bool WizardTest::OnRepairPage() const {
    return m_app->MainWindow()->GetActiveView() == m_app->Page(0) && m_app->RepairPageActive();
}

void WizardTest::OnceTheJobWaitsOn(const std::filesystem::path& source, std::function<void(CDlgProgress*)> work) {
    OnceDialogRuns([source, work](CDlgProgress* dialog) {
        // The dialog owns the timer, so polling ends with the dialog even if the job never blocks.
        auto* poll = new QTimer(dialog);
        QObject::connect(poll, &QTimer::timeout, dialog, [source, work, dialog, poll] {
            // Looked up again on each tick, since the job may not have opened the source yet.
            if (!testsupport::aThreadWaitsOn(testsupport::descriptorsOn(source))) return;
            // Stopped before the call, so a `work` that runs its own event loop is not started
            // twice.
            poll->stop();
            work(dialog);
        });
        poll->start(5);
    });
}

// Settings, environment and scripted answers stay as they are, so the new wizard meets what the
// old one stored. The old one must end before m_windows is replaced, which destroys the object it
// was built on.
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
    files.removeAll(QStringLiteral("ZMTR"));
    return files;
}

// The shell made the pages from these classes.
COrvane_Video_RecoveryView* WizardTest::RepairView() const { return static_cast<COrvane_Video_RecoveryView*>(m_app->Page(0)); }

CSaveOptionView* WizardTest::SaveView() const { return static_cast<CSaveOptionView*>(m_app->Page(1)); }

void WizardTest::PressBack() const { SaveView()->OnBack(); }
