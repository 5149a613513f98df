#pragma once
#include "StdioFile.h"

#include <QString>
#include <optional>

namespace platform {

bool FileExists(const QString& path);    // the file or folder is there (existence only)
bool CreateFolder(const QString& path);  // one level, default rights
bool DeleteFile(const QString& path);    // true when it was removed

// The permission bits (rwx for owner, group, others) of the file `path` names; none when unknown.
std::optional<int> PermissionBitsOf(const QString& path);

// The system's words for the error number `error` ("No space left on device").
QString SystemErrorText(int error);

// Whether both paths name one existing file (the same device and file number), whatever links
// or spellings lead there.
bool IsSameFile(const QString& first, const QString& second);

// Opens a C stream on `path` (mode as for fopen), denying other programs access where the
// platform can (Windows share modes); null on failure.
common::FilePtr OpenFileExclusive(const QString& path, const char* mode);

// Closes the stream and reports whether everything buffered reached the file.
bool CloseFile(common::FilePtr& file);

}  // namespace platform
