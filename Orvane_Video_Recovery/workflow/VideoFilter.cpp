/*
 * Keeps one extension list for both the open dialog and dropped files, so the two accept the same
 * names.
 */
#include "workflow/VideoFilter.h"
#include "platform/FileDialogs.h"

#include <QFileInfo>
#include <QStringList>

const QString& VideoFileFilter() {
    // The m4v entry reads "*.m4v" so that m4v files are offered like the others.
    static const QString filter = QStringLiteral(
        "Video Files |*.MP4;*.MOV;*.TS;*.3GP;*.mp4;*.mov;*.ts;*.3gp;*.m4v;*.flv;*.3g2;*.avi;*.AVI;*.mkv;*.MKV;*.mpg;"
        "*.mpeg;*.MPG;*.MPEG;*.DIVX;*.divx;*.webm;*.WEBM;*.asf;*.ASF;*.wmv;*.WMV;||");
    return filter;
}

bool IsVideoFileName(const QString& name) {
    const QString extension = platform::FileExtensionOf(name);
    if (extension.isEmpty()) return false;
    // Section 1 is the text between the first and second bar, the patterns alone; mid(2) then
    // drops "*.", so "*.mp4" is compared as "mp4".
    const QStringList patterns = VideoFileFilter().section(QLatin1Char('|'), 1, 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& pattern : patterns)
        if (pattern.mid(2).compare(extension, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// isDir() is also false for a path that does not exist, so such a path is judged by its name
// alone.
bool IsDroppableVideo(const QString& path) { return !QFileInfo(path).isDir() && IsVideoFileName(path); }
