#pragma once
#include <QString>

// The open dialog's filter of video files, in the desktop's "Description|patterns||" form.
const QString& VideoFileFilter();

// Whether a file name has one of the filter's extensions, in any letter case (as the dialog
// matches them).
bool IsVideoFileName(const QString& name);

// Whether `path` may be taken as a dropped video: no folder, and a name with the filter's extensions.
bool IsDroppableVideo(const QString& path);
