// The save page's commands: Browse, Save with the save job it runs, and Back.
#include "controls/CustomEdit.h"
#include "pages/SaveOptionView.h"
#include "platform/FileDialogs.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/SafeFileCopy.h"
#include "platform/UiThread.h"
#include "workflow/DlgProgress.h"
#include "workflow/JobControl.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/PathRules.h"
#include "workflow/RememberedFolders.h"
#include "workflow/WizardFrame.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kRecoveredSuffix = QStringLiteral("_(recovered)");
const QString kReplaceQuestion = QStringLiteral(" already exists.\nDo you want to replace it?");
const QString kNoDestinationText = QStringLiteral("Please provide path to save the output file.");
const QString kSavedText = QStringLiteral("File Saved Successfully.");
const QString kNotSavedText = QStringLiteral("The repaired video file could not be saved to ");
const QString kDestinationIsSourceText =
    QStringLiteral(" is the selected video file itself.\nPlease choose another name, so that the original stays as it is.");
const QString kDestinationOnSystemFolderText = QStringLiteral(
    " lies in a folder of the system (such as /proc, /sys or /dev), where no video can be saved.\nPlease choose another folder.");
// The bar follows the bytes written from the first to the second; 100 says the file is in place.
constexpr int kCopyStartPosition = 40;
constexpr int kCopyEndPosition = 99;
}  // namespace

bool CSaveOptionView::DestinationRefused(const QString& destination) const {
    if (platform::IsSameFile(destination, m_app.SourcePath())) {
        platform::ShowFailure(destination + kDestinationIsSourceText);
        return true;
    }
    if (platform::IsOnPseudoFileSystem(destination)) {
        platform::ShowFailure(destination + kDestinationOnSystemFolderText);
        return true;
    }
    return false;
}

void CSaveOptionView::OnBrowse() {
    platform::FileDialogOptions options;
    options.overwritePrompt = true;
    options.initialFolder = LastDestinationFolder();
    if (options.initialFolder.isEmpty() && !m_app.SourcePath().isEmpty())
        options.initialFolder = QFileInfo(m_app.SourcePath()).absolutePath();
    const auto chosen = platform::ShowFileDialog(m_app.MainWindow(), platform::FileDialogKind::Save, options);
    if (!chosen) return;

    // The dialog's own overwrite prompt concerns the chosen name, not this final one.
    // A source without extension gives a name without one, not one ending in a bare dot.
    const QString extension = m_app.SourceExt().isEmpty() ? QString() : QLatin1Char('.') + m_app.SourceExt();
    const QString destination = chosen->path + kRecoveredSuffix + extension;
    if (DestinationRefused(destination)) return;
    // Replacing cannot be undone, so a hasty Enter keeps the file.
    if (platform::FileExists(destination) && !platform::AskYesNo(destination + kReplaceQuestion, true)) return;
    m_strDestPath = destination;
    m_editDest->setText(m_strDestPath);
}

void CSaveOptionView::OnSave() {
    m_bSaveResult = 0;
    if (m_editDest->text().isEmpty()) {
        platform::ShowNotice(kNoDestinationText);
        return;
    }
    if (DestinationRefused(m_editDest->text())) return;
    const JobResult result =
        m_app.RunJob(COrvane_Video_RecoveryApp::JobMode::Save, [this](JobControl& job) { return RunSaveJob(job); });
    m_bSaveResult = result == JobResult::Done ? 1 : 0;
    if (!m_bSaveResult) return;
    // Only a folder a save went into is where the next Browse starts.
    RememberDestinationFolder(m_editDest->text());
    m_app.VideoSavedAs(m_editDest->text());
    m_app.MainWindow()->ShowSavedFolder(QDir::toNativeSeparators(QFileInfo(m_editDest->text()).absolutePath()));
    platform::ShowNotice(kSavedText);
}

bool CSaveOptionView::RunSaveJob(JobControl& job) {
    // The box belongs to the UI thread; its text is fetched there, as a window's text is.
    QString output;
    platform::CallOnUiThread([this, &output] { output = m_editDest->text(); });

    // The player is asked for first; when both are missing only its message is shown.
    for (const QString& tool : {QStringLiteral("ZMTS"), QStringLiteral("ZMTD")})
        if (!RequireTool(tool)) return false;

    job.ReportProgress(kCopyStartPosition);
    // A mended video is saved with the source's permission bits, as the source itself would be;
    // the working file it comes from is its owner's only.
    const platform::SaveResult result = platform::SafeFileCopy(
        m_app.VideoToSave(), output, job, platform::PermissionBitsOf(m_app.SourcePath()),
        [&job](std::uint64_t written, std::int64_t size) {
            job.ReportProgress(CopyPosition(written, size, kCopyStartPosition, kCopyEndPosition));
        });
    // Stopped, the save has discarded its copy; the dialog (and this page) may be gone already.
    if (result.outcome == platform::SaveOutcome::Stopped || job.StopRequested()) return false;
    const bool saved = result.outcome == platform::SaveOutcome::Saved;
    if (!saved) {
        QString text = kNotSavedText + output + QLatin1Char('.');
        if (result.error != 0) text += QLatin1Char('\n') + platform::SystemErrorText(result.error) + QLatin1Char('.');
        platform::ShowFailure(text);
    }
    job.ReportProgress(100);
    return saved;
}

void CSaveOptionView::OnBack() {
    m_app.SwitchPage(0);
    m_editDest->setText(QString());
    m_app.DiscardMendedFile();
}
