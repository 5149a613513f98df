#pragma once
#include "StdioFile.h"

#include <QString>
#include <chrono>
#include <optional>

namespace platform {

bool FileExists(const QString& path);    // the file or folder is there (existence only)
bool CreateFolder(const QString& path);  // one level, default rights
bool DeleteFile(const QString& path);    // true when it was removed

// The permission bits (rwx for owner, group, others) of the file `path` names; none when unknown.
std::optional<int> PermissionBitsOf(const QString& path);

// The system's words for the error number `error` ("No space left on device").
QString SystemErrorText(int error);

// Whether `path` lies on a file system the system makes up (/proc, /sys, /dev and the like),
// where no video can be saved and whose files may block whoever reads them. A path that does
// not exist yet is judged by the nearest folder above it that does.
bool IsOnPseudoFileSystem(const QString& path);

// Whether the entries of `folder` can be read within `limit`: a stalled share or device may never
// answer, and the reader is then left to itself.
bool FolderListsWithin(const QString& folder, std::chrono::milliseconds limit);

// Whether both paths name one existing file (the same device and file number), whatever links
// or spellings lead there.
bool IsSameFile(const QString& first, const QString& second);

// Opens a C stream on `path` (mode as for fopen), denying other programs access where the
// platform can (Windows share modes); null on failure.
common::FilePtr OpenFileExclusive(const QString& path, const char* mode);

// Closes the stream and reports whether everything buffered reached the file.
bool CloseFile(common::FilePtr& file);

}  // namespace platform
