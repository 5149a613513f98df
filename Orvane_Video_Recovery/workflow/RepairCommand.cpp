// The Repair command and the repair job it runs behind the progress dialog.
#include "platform/BlockCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/WorkingFiles.h"
#include "workflow/DlgProgress.h"
#include "workflow/JobControl.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/PathRules.h"

#include <cerrno>

namespace {
const QString kNoSourceText = QStringLiteral("Please add corrupt video file to repair.");
const QString kSourceNotOpenedText = QStringLiteral(" could not be opened.\nPlease check that the file exists and is not in use.");
const QString kSourceNotReadText = QStringLiteral(" could not be read.\nPlease check that the file exists and is not in use.");
const QString kTempNotCreatedText = QStringLiteral(" could not be created.\nPlease check that the program's folder is writable.");
const QString kTempNameTooLongText = QStringLiteral(" could not be created.\nIts name is too long: please rename the video so that its extension is shorter.");
const QString kTempNotWrittenText = QStringLiteral(" could not be written.\nPlease check that the program's folder is writable and the disk is not full.");

// The bar moves from the first to the second while the source is copied.
constexpr int kCopyStartPosition = 40;
constexpr int kCopyEndPosition = 100;
// A working copy of a private video is private too.
constexpr int kOwnerOnly = 0600;

int copyPosition(std::uint64_t copied, std::int64_t size) {
    if (size <= 0) return kCopyStartPosition;
    const double share = static_cast<double>(copied) / static_cast<double>(size);
    return kCopyStartPosition + static_cast<int>(share * (kCopyEndPosition - kCopyStartPosition));
}
}  // namespace

void COrvane_Video_RecoveryApp::OnRepair() {
    if (m_strSourcePath.isEmpty()) {
        platform::ShowNotice(kNoSourceText);
        return;
    }
    if (!RequireTool(QStringLiteral("ZMTE"), platform::MB_OK | platform::MB_ICONINFORMATION)) return;

    {
        CDlgProgress dialog;
        dialog.m_bRepairMode = true;
        dialog.DoModal();
        if (m_bStop) platform::DeleteFile(m_strTempFilePath);
    }
    if (m_bStop) return;  // Stop has already put the wizard back on the repair page
    if (!m_bRepairResult) return;  // the job has reported why; the wizard stays where it is

    m_bRepairPageActive = 0;
    SwitchPage(1);
}

void COrvane_Video_RecoveryApp::RunRepairJob(JobControl& job) {
    m_bRepairResult = 0;
    job.ReportProgress(10);

    QString folder;
    GetWorkingFolder(folder);
    m_strTempFilePath = folder + NewGuidString() + QLatin1Char('.') + m_strSourceExt;
    // From the first wait on, Stop may leave this job to itself: it works on its own copies, and
    // after a stop it touches nothing else.
    const QString sourcePath = m_strSourcePath;
    const QString temporaryPath = m_strTempFilePath;

    platform::FileDescriptor source;
    if (!job.WaitInSystem([&] { source = platform::OpenForReading(sourcePath); }) || job.StopRequested()) return;
    if (!source) {
        platform::ShowNotice(sourcePath + kSourceNotOpenedText);
        return;
    }
    platform::WorkingFile temporary;  // removed when the job ends, however it ends
    if (!temporary.Create(temporaryPath, kOwnerOnly, false)) {
        // The working name carries the source's extension, which alone may exceed what a name may hold.
        platform::ShowNotice(temporaryPath + (errno == ENAMETOOLONG ? kTempNameTooLongText : kTempNotCreatedText));
        return;
    }
    job.ReportProgress(kCopyStartPosition);

    const std::int64_t size = platform::SizeOf(source.Get());
    const platform::CopyOutcome outcome = platform::CopyInBlocks(
        source.Get(), temporary.Descriptor(), job, [&](std::uint64_t copied) { job.ReportProgressPaced(copyPosition(copied, size)); });
    if (job.StopRequested()) return;  // nothing more is reported; the copy goes with `temporary`

    if (outcome == platform::CopyOutcome::ReadFailed) {
        platform::ShowNotice(sourcePath + kSourceNotReadText);
        return;
    }
    if (outcome == platform::CopyOutcome::WriteFailed) {
        platform::ShowNotice(temporaryPath + kTempNotWrittenText);
        return;
    }
    job.ReportProgress(kCopyEndPosition);
    m_bRepairResult = 1;
}
