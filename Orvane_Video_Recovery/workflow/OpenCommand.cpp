// The Open command, and the dropped or handed-over file that selects the source the same way.
#include "platform/FileDialogs.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "workflow/Orvane_Video_RecoveryApp.h"
#include "workflow/RememberedFolders.h"
#include "workflow/VideoFilter.h"
#include "workflow/WizardFrame.h"
#include "workflow/WizardPages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kFileDoesNotExistText = QStringLiteral(" file does not exists.");
// Why a file that a later launch handed over is not taken.
const QString kBusyText = QStringLiteral("%1\nwas not opened, because the wizard is busy. Open it again when the wizard has finished.");
const QString kUnsavedText = QStringLiteral(
    "%1\nwas not opened, because the repaired video has not been saved yet. Save it, or go Back to choose another video.");
const QString kNotAVideoText = QStringLiteral("%1\nwas not opened, because it is not a video file the wizard can repair.");

// Removes the space character (only that) from both ends.
QString trimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' ')) ++first;
    while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// Restores and raises the frame, and the modal window over it if there is one, and asks for the
// keyboard.
void bringToFront(QWidget* frame) {
    frame->setWindowState((frame->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    frame->raise();
    frame->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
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

void COrvane_Video_RecoveryApp::OnHandedOver(const QString& path) {
    bringToFront(m_pMainWnd);
    if (path.isEmpty()) return;
    // Taken only where a drop would be: on the repair page with no other window of ours open. A
    // job's source, or a mended video not yet saved, is never replaced behind the user's back.
    QString refusal;
    if (QApplication::activeModalWidget()) refusal = kBusyText;
    else if (!m_bRepairPageActive) refusal = kUnsavedText;
    else if (!IsDroppableVideo(path)) refusal = kNotAVideoText;
    if (!refusal.isEmpty()) platform::ShowFailure(refusal.arg(path));
    else OnDropVideo(path);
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
