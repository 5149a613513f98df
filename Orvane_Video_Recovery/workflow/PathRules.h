#pragma once
#include <QString>

// The longest folder path the working folder may have.
constexpr int kMaxPathLength = 260;

// The folder that holds the program file, with a trailing separator; created when missing.
// Fills `folder` and returns its length, or returns 0 and leaves `folder` untouched when the
// path is longer than kMaxPathLength characters.
int GetWorkingFolder(QString& folder);

// Whether `fileName` is that of a working copy the repair job makes: a GUID in registry text form,
// a dot and the source's extension (without dots), e.g. "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}.mp4".
bool IsWorkingCopyName(const QString& fileName);

// Removes the working copies, and the repair tool's temporary files of them, that an earlier run
// left in the working folder (it was killed, or the system went down). Only for the instance that
// holds the single-instance guard.
void RemoveLeftoverWorkingCopies();

// A new GUID in registry text form, e.g. "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}".
QString NewGuidString();

// Full path of a companion tool, which lies beside the program file. Creates nothing.
QString GetToolPath(const QString& fileName);

// The file name of a companion tool on this platform ("ZMTE" here, "ZMTE.exe" on Windows).
QString ToolFileName(const QString& toolName);

// Whether companion tool `toolName` lies beside the program. When it does not, says so as a
// failure: its full path + " not found.\nPlease check whether software is properly installed.".
bool RequireTool(const QString& toolName);
