// The Repair command and the repair job it runs behind the progress dialog.
#include "platform/BlockCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/FileDialogs.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/UiThread.h"
#include "platform/WorkingFiles.h"
#include "workflow/DlgProgress.h"
#include "workflow/JobControl.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/PathRules.h"
#include "workflow/RepairToolRun.h"
#include "workflow/VideoFilter.h"
#include "workflow/WizardPages.h"

#include <QFileInfo>
#include <cerrno>

namespace {
const QString kNoSourceText = QStringLiteral("Please add corrupt video file to repair.");
const QString kSourceNotOpenedText = QStringLiteral(" could not be opened.\nPlease check that the file exists and is not in use.");
const QString kSourceNotReadText = QStringLiteral(" could not be read.\nPlease check that the file exists and is not in use.");
const QString kTempNotCreatedText = QStringLiteral(" could not be created.\nPlease check that the program's folder is writable.");
const QString kTempNameTooLongText = QStringLiteral(" could not be created.\nIts name is too long: please rename the video so that its extension is shorter.");
const QString kTempNotWrittenText = QStringLiteral(" could not be written.\nPlease check that the program's folder is writable and the disk is not full.");
const QString kNoMendedFileText = QStringLiteral(" reported the video mended, but its file is missing.\nThe video file was not repaired.");
const QString kStillStoppingText = QStringLiteral("Please wait video file repair process is stopping... ");
const QString kReferencePickerTitle = QStringLiteral("Choose a healthy recording from the same camera");
const QString kReferenceQuestion = QStringLiteral(
    "The video file has lost its index, so no player can open it.\n"
    "Do you want to choose a healthy recording from the same camera, so that the index can be rebuilt?");

// The bar moves from the first to the second while the source is copied, and on from there to
// 100 while the repair tool works.
constexpr int kCopyStartPosition = 40;
constexpr int kCopyEndPosition = 70;
// A working copy of a private video is private too.
constexpr int kOwnerOnly = 0600;

}  // namespace

void COrvane_Video_RecoveryApp::OnRepair() {
    if (m_strSourcePath.isEmpty()) {
        platform::ShowNotice(kNoSourceText);
        return;
    }
    for (const QString& tool : {QStringLiteral("ZMTE"), QStringLiteral("ZMTR")})
        if (!RequireTool(tool)) return;

    DiscardMendedFile();
    const JobResult result = RunJob(JobMode::Repair, [this](JobControl& job) { return RunRepairJob(job); });
    if (result == JobResult::Stopped) {
        platform::DeleteFile(m_strTempFilePath);
        DiscardMendedFile();
        return;  // the wizard stays on the repair page
    }
    if (result == JobResult::Failed) return;  // the job has reported why; the wizard stays where it is

    m_pSaveView->ShowRepairSummary(m_strRepairSummary);
    SwitchPage(1);
}

void COrvane_Video_RecoveryApp::DiscardMendedFile() {
    if (!m_strMendedFilePath.isEmpty()) platform::DeleteFile(m_strMendedFilePath);
    m_strMendedFilePath.clear();
    m_strSavedMendedPath.clear();
}

QString COrvane_Video_RecoveryApp::VideoToSave() const {
    if (!m_strMendedFilePath.isEmpty()) return m_strMendedFilePath;
    if (!m_strSavedMendedPath.isEmpty()) return m_strSavedMendedPath;
    return m_strSourcePath;
}

void COrvane_Video_RecoveryApp::VideoSavedAs(const QString& destination) {
    if (m_strMendedFilePath.isEmpty()) return;
    platform::DeleteFile(m_strMendedFilePath);
    m_strMendedFilePath.clear();
    m_strSavedMendedPath = destination;
}

bool COrvane_Video_RecoveryApp::RunRepairJob(JobControl& job) {
    job.ReportProgress(10);

    QString folder;
    GetWorkingFolder(folder);
    m_strTempFilePath = folder + NewGuidString() + QLatin1Char('.') + m_strSourceExt;
    // From the first wait on, Stop may leave this job to itself: it works on its own copies, and
    // after a stop it touches nothing else.
    const QString sourcePath = m_strSourcePath;
    const QString temporaryPath = m_strTempFilePath;

    platform::FileDescriptor source;
    if (!job.WaitInSystem([&] { source = platform::OpenForReading(sourcePath); }) || job.StopRequested()) return false;
    if (!source) {
        platform::ShowFailure(sourcePath + kSourceNotOpenedText);
        return false;
    }
    platform::WorkingFile temporary;  // removed when the job ends, however it ends
    if (!temporary.Create(temporaryPath, kOwnerOnly, false)) {
        // The working name carries the source's extension, which alone may exceed what a name may hold.
        platform::ShowFailure(temporaryPath + (errno == ENAMETOOLONG ? kTempNameTooLongText : kTempNotCreatedText));
        return false;
    }
    job.ReportProgress(kCopyStartPosition);

    const std::int64_t size = platform::SizeOf(source.Get());
    const platform::CopyOutcome outcome = platform::CopyInBlocks(
        source.Get(), temporary.Descriptor(), job, [&](std::uint64_t copied) { job.ReportProgressPaced(CopyPosition(copied, size, kCopyStartPosition, kCopyEndPosition)); });
    if (job.StopRequested()) return false;  // nothing more is reported; the copy goes with `temporary`

    if (outcome == platform::CopyOutcome::ReadFailed) {
        platform::ShowFailure(sourcePath + kSourceNotReadText);
        return false;
    }
    if (outcome == platform::CopyOutcome::WriteFailed) {
        platform::ShowFailure(temporaryPath + kTempNotWrittenText);
        return false;
    }
    job.ReportProgress(kCopyEndPosition);
    // The tool reads the copy, which is read already and stays when the source's card or share
    // goes away; it is removed as soon as the tool is done with it.
    return MendSource(folder, job);
}

QString COrvane_Video_RecoveryApp::AskForReferenceRecording() {
    if (!platform::AskYesNo(kReferenceQuestion)) return QString();
    platform::FileDialogOptions options;
    options.fileMustExist = true;
    options.filter = VideoFileFilter();
    options.title = kReferencePickerTitle;
    // Recordings from one camera tend to lie together.
    options.initialFolder = QFileInfo(m_strSourcePath).absolutePath();
    std::optional<platform::FileDialogResult> chosen;
    platform::CallOnUiThread([this, &options, &chosen] {
        chosen = platform::ShowFileDialog(m_pProgressDlg, platform::FileDialogKind::Open, options);
    });
    return chosen ? chosen->path : QString();
}

bool COrvane_Video_RecoveryApp::MendSource(const QString& folder, JobControl& job) {
    RepairToolRequest request;
    request.tool = GetToolPath(ToolFileName(QStringLiteral("ZMTR")));
    request.source = m_strTempFilePath;
    request.original = m_strSourcePath;
    request.output = folder + NewGuidString() + QLatin1Char('.') + m_strSourceExt;
    // The bar never falls, also when the tool runs again with a reference.
    int shown = kCopyEndPosition;
    const auto progress = [&job, &shown](int percent) {
        const int position = kCopyEndPosition + (100 - kCopyEndPosition) * percent / 100;
        if (position <= shown) return;
        shown = position;
        job.ReportProgress(position);
    };

    for (;;) {
        // On Stop the dialog waits for the tool, which removes its files before it ends (else it is
        // killed after a few seconds, and its file removed for it).
        const RepairToolOutcome outcome = RunRepairTool(
            request, progress, [&job] { return job.StopRequested(); }, [&job] { job.ReportStatus(kStillStoppingText); });
        const bool asksForReference = request.reference.isEmpty() && NeedsReferenceRecording(outcome);
        // Only a run with a reference still needs the copy; the program's folder holds no more
        // than the one copy and the mended file at any time.
        if (!asksForReference) platform::DeleteFile(request.source);
        // The tool leaves no output when it fails or is ended; none may linger all the same.
        if (outcome.kind != RepairToolOutcome::Kind::Written) platform::DeleteFile(request.output);
        switch (outcome.kind) {
        case RepairToolOutcome::Kind::Stopped:
            return false;
        case RepairToolOutcome::Kind::Unrecoverable:
            if (asksForReference) {
                request.reference = AskForReferenceRecording();
                if (!request.reference.isEmpty()) continue;
                return false;
            }
            platform::ShowFailure(outcome.message);
            return false;
        case RepairToolOutcome::Kind::Failed:
            platform::ShowFailure(outcome.message);
            return false;
        case RepairToolOutcome::Kind::Written:
            break;
        }
        // A sound source is saved from itself; the tool makes no copy of it, and none may linger.
        if (outcome.report->healthy) {
            platform::DeleteFile(request.output);
        } else if (platform::FileExists(request.output)) {
            m_strMendedFilePath = request.output;
        } else {
            platform::ShowFailure(request.tool + kNoMendedFileText);
            return false;
        }
        m_strRepairSummary = RepairSummaryLine(*outcome.report);
        progress(100);
        return true;
    }
}
