// The Open command: selecting the source video.
#include "platform/FileDialogs.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/WizardFrame.h"
#include "workflow/WizardPages.h"

namespace {
// The m4v entry reads "*.m4v" so that m4v files are offered like the others.
const QString kVideoFilter = QStringLiteral(
    "Video Files |*.MP4;*.MOV;*.TS;*.3GP;*.mp4;*.mov;*.ts;*.3gp;*.m4v;*.flv;*.3g2;*.avi;*.AVI;*.mkv;*.MKV;*.mpg;"
    "*.mpeg;*.MPG;*.MPEG;*.DIVX;*.divx;*.webm;*.WEBM;*.asf;*.ASF;*.wmv;*.WMV;||");
const QString kFileDoesNotExistText = QStringLiteral(" file does not exists.");

// Removes the space character (only that) from both ends.
QString trimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}
}  // namespace

void COrvane_Video_RecoveryApp::OnOpenVideo() {
    platform::FileDialogOptions options;
    options.overwritePrompt = true;
    options.filter = kVideoFilter;
    if (const auto chosen = platform::ShowFileDialog(m_pMainWnd, platform::FileDialogKind::Open, options)) {
        m_strSourcePath = chosen->path;
        m_strSourceExt = chosen->extension;
        if (!platform::FileExists(m_strSourcePath)) {
            m_strSourcePath = trimBlanks(m_strSourcePath);
            platform::ShowNotice(m_strSourcePath + kFileDoesNotExistText);
            return;
        }
    }
    if (!m_strSourcePath.isEmpty() && m_pRepairView) m_pRepairView->ShowSource(m_strSourcePath);
}
