#include "workflow/PathRules.h"
#include "platform/FileSystem.h"
#include "platform/Guid.h"
#include "platform/MessageBox.h"
#include "platform/ProgramPaths.h"
#include "workflow/RepairToolRun.h"

#include <QDir>
#include <QRegularExpression>

namespace {
// The program's folder with its trailing separator, as cut from the program file's path.
QString programFolder() {
    const QString program = platform::ProgramFilePath();
    return program.left(program.lastIndexOf(platform::PathSeparator()) + 1);
}
}  // namespace

int GetWorkingFolder(QString& folder) {
    const QString working = programFolder();
    // A folder that cannot be made is noticed later, when the job cannot create its file there.
    if (!working.isEmpty() && !platform::FileExists(working)) platform::CreateFolder(working);
    if (working.size() > kMaxPathLength) return 0;
    folder = working;
    return static_cast<int>(working.size());
}

bool IsWorkingCopyName(const QString& fileName) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}\.[^./\\]*)")));
    return pattern.match(fileName).hasMatch();
}

void RemoveLeftoverWorkingCopies() {
    const QString folder = programFolder();
    if (folder.isEmpty()) return;
    // The repair tool's temporary file of a working copy too, which a killed tool leaves.
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("{*}.*"), QStringLiteral(".{*}.*.zmtr-*")},
                                                             QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& entry : entries)
        if (IsWorkingCopyName(entry.fileName()) || IsWorkingCopyName(OutputOfRepairToolTemporary(entry.fileName())))
            platform::DeleteFile(entry.filePath());
}

QString NewGuidString() { return platform::NewGuidText(); }

QString GetToolPath(const QString& fileName) {
    QString folder = programFolder();
    if (!folder.endsWith(platform::PathSeparator())) folder += platform::PathSeparator();
    return folder + fileName;
}

QString ToolFileName(const QString& toolName) { return toolName + platform::ExecutableSuffix(); }

bool RequireTool(const QString& toolName) {
    const QString tool = GetToolPath(ToolFileName(toolName));
    if (platform::FileExists(tool)) return true;
    platform::ShowFailure(tool + QStringLiteral(" not found.\nPlease check whether software is properly installed."));
    return false;
}
