// The Open command, and the dropped file that selects the source the same way.
#include "platform/FileDialogs.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/RememberedFolders.h"
#include "workflow/VideoFilter.h"
#include "workflow/WizardFrame.h"
#include "workflow/WizardPages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kFileDoesNotExistText = QStringLiteral(" file does not exists.");

// Removes the space character (only that) from both ends.
QString trimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// Where the first Open starts: the user's videos folder (XDG), else the home folder; never the
// program's own folder with its tools.
QString firstSourceFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir()) return videos;
    return QDir::homePath();
}
}  // namespace

void COrvane_Video_RecoveryApp::OnOpenVideo() {
    platform::FileDialogOptions options;
    options.overwritePrompt = true;
    options.filter = VideoFileFilter();
    options.initialFolder = LastSourceFolder();
    if (options.initialFolder.isEmpty()) options.initialFolder = firstSourceFolder();
    if (const auto chosen = platform::ShowFileDialog(m_pMainWnd, platform::FileDialogKind::Open, options))
        if (!SelectSource(chosen->path)) return;
    ShowSelectedSource();
}

void COrvane_Video_RecoveryApp::OnDropVideo(const QString& path) {
    if (SelectSource(path)) ShowSelectedSource();
}

bool COrvane_Video_RecoveryApp::SelectSource(const QString& path) {
    // A name that does not exist is not taken: the source stays what the page shows.
    if (!platform::FileExists(path)) {
        platform::ShowFailure(trimBlanks(path) + kFileDoesNotExistText);
        return false;
    }
    m_strSourcePath = path;
    m_strSourceExt = platform::FileExtensionOf(path);
    RememberSourceFolder(m_strSourcePath);
    // Where the last video was saved says nothing of this one.
    if (m_pMainWnd) m_pMainWnd->ClearSavedFolder();
    return true;
}

void COrvane_Video_RecoveryApp::ShowSelectedSource() {
    if (!m_strSourcePath.isEmpty() && m_pRepairView) m_pRepairView->ShowSource(m_strSourcePath);
}
