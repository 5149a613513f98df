#pragma once
#include <QString>

namespace platform {

// Full path of the running program file; tests may put the program anywhere they like.
QString ProgramFilePath();
void SetProgramFilePathForTesting(const QString& path);  // an empty path restores the real one

// The platform's path separator and the suffix of executable files ("" here, ".exe" on Windows).
QChar PathSeparator();
QString ExecutableSuffix();

}  // namespace platform
