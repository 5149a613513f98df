// The Repair command and the repair job it runs behind the progress dialog.
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "workflow/DlgProgress.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/PathRules.h"
#include "workflow/RepairCopy.h"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {
const QString kNoSourceText = QStringLiteral("Please add corrupt video file to repair.");
const QString kSourceNotOpenedText = QStringLiteral(" could not be opened.\nPlease check that the file exists and is not in use.");
const QString kSourceNotReadText = QStringLiteral(" could not be read.\nPlease check that the file exists and is not in use.");
const QString kTempNotCreatedText = QStringLiteral(" could not be created.\nPlease check that the program's folder is writable.");
const QString kTempNameTooLongText = QStringLiteral(" could not be created.\nIts name is too long: please rename the video so that its extension is shorter.");
const QString kTempNotWrittenText = QStringLiteral(" could not be written.\nPlease check that the program's folder is writable and the disk is not full.");

constexpr std::size_t kStreamBufferSize = 1024 * 1024;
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

void COrvane_Video_RecoveryApp::ReportProgress(int position) { m_pProgressDlg->SetProgressPos(position); }

void COrvane_Video_RecoveryApp::RunRepairJob() {
    m_bRepairResult = 0;
    ReportProgress(10);

    QString folder;
    GetWorkingFolder(folder);
    m_strTempFilePath = folder + NewGuidString() + QLatin1Char('.') + m_strSourceExt;

    // Small blocks through large stream buffers keep the copy close to the disk's speed. The
    // buffers are declared first so they outlive the streams that use them.
    std::vector<char> sourceBuffer(kStreamBufferSize), temporaryBuffer(kStreamBufferSize);
    common::FilePtr source = platform::OpenFileExclusive(m_strSourcePath, "rb");
    if (!source) {
        platform::ShowNotice(m_strSourcePath + kSourceNotOpenedText);
        return;
    }
    common::FilePtr temporary = platform::OpenFileExclusive(m_strTempFilePath, "wb");
    if (!temporary) {
        // The working name carries the source's extension, which alone may exceed what a name may hold.
        platform::ShowNotice(m_strTempFilePath + (errno == ENAMETOOLONG ? kTempNameTooLongText : kTempNotCreatedText));
        return;
    }
    std::setvbuf(source.get(), sourceBuffer.data(), _IOFBF, sourceBuffer.size());
    std::setvbuf(temporary.get(), temporaryBuffer.data(), _IOFBF, temporaryBuffer.size());
    ReportProgress(40);

    const CopyOutcome outcome = CopyInBlocks(source.get(), temporary.get(), [this] { return m_bStop.load(); });
    source.reset();
    const bool temporaryComplete = platform::CloseFile(temporary);
    if (outcome == CopyOutcome::Stopped) return;  // the command deletes the temporary file

    platform::DeleteFile(m_strTempFilePath);
    if (outcome == CopyOutcome::ReadFailed) {
        platform::ShowNotice(m_strSourcePath + kSourceNotReadText);
        return;
    }
    if (outcome == CopyOutcome::WriteFailed || !temporaryComplete) {
        platform::ShowNotice(m_strTempFilePath + kTempNotWrittenText);
        return;
    }
    ReportProgress(100);
    m_bRepairResult = 1;
}
