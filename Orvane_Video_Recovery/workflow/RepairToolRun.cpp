#include "workflow/RepairToolRun.h"
#include "platform/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitUnrecoverable = 1;
constexpr int kExitUsageOrIo = 2;

const QString kNotStartedText = QStringLiteral(" could not be started.\nPlease check whether software is properly installed.");
const QString kNoResultText = QStringLiteral(" ended without a result it could explain.\nThe video file was not repaired.");
const QString kUnreadableResultText = QStringLiteral(" gave a result that could not be read.\nThe video file was not repaired.");
const QByteArray kProgressPrefix = QByteArrayLiteral("progress ");
const QString kNoIndexReason = QStringLiteral("No index:");

// The last line the tool wrote to standard error, its one-line reason.
QString reasonIn(const QByteArray& standardError) {
    const QList<QByteArray> lines = standardError.trimmed().split('\n');
    return QString::fromUtf8(lines.constLast().trimmed());
}

RepairToolOutcome failed(const QString& message) { return {RepairToolOutcome::Kind::Failed, std::nullopt, message}; }

void removeTemporariesOf(const QString& output) {
    const QFileInfo target(output);
    const QFileInfoList entries = QDir(target.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries)
        if (OutputOfRepairToolTemporary(entry.fileName()) == target.fileName()) QFile::remove(entry.filePath());
}

}  // namespace

QString OutputOfRepairToolTemporary(const QString& fileName) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(R"(\.(.+)\.zmtr-[0-9]+)")));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool NeedsReferenceRecording(const RepairToolOutcome& outcome) {
    return outcome.kind == RepairToolOutcome::Kind::Unrecoverable && outcome.message.startsWith(kNoIndexReason);
}

RepairToolOutcome RunRepairTool(const RepairToolRequest& request, const std::function<void(int percent)>& progress,
                                const std::function<bool()>& stopRequested, const std::function<void()>& slowToStop) {
    QStringList arguments;
    if (!request.reference.isEmpty()) arguments << QStringLiteral("--reference") << request.reference;
    if (!request.original.isEmpty()) arguments << QStringLiteral("--copy-of") << request.original;
    // After "--" a path that starts like an option is still a path.
    arguments << QStringLiteral("--progress") << QStringLiteral("--") << request.source << request.output;

    QByteArray lastLine;
    const auto onLine = [&](const QByteArray& line) {
        if (line.startsWith(kProgressPrefix)) {
            bool isNumber = false;
            const int percent = line.mid(kProgressPrefix.size()).toInt(&isNumber);
            if (isNumber && percent >= 0 && percent <= 100) {
                progress(percent);
                return;
            }
        }
        if (!line.trimmed().isEmpty()) lastLine = line;
    };
    const platform::ProgramEnd end = platform::RunProgram(request.tool, arguments, {onLine, stopRequested, slowToStop});
    removeTemporariesOf(request.output);

    using Kind = platform::ProgramEnd::Kind;
    if (end.kind == Kind::Stopped) return {RepairToolOutcome::Kind::Stopped, std::nullopt, QString()};
    if (end.kind == Kind::NotStarted) return failed(request.tool + kNotStartedText);
    QString reason = reasonIn(end.standardError);
    // The user knows the video by its own name, not by the working copy's.
    if (!request.original.isEmpty()) reason.replace(request.source, request.original);
    if (end.kind == Kind::Exited && end.exitCode == kExitWritten) {
        std::optional<RepairReport> report = ParseRepairReport(lastLine);
        if (!report) return failed(request.tool + kUnreadableResultText);
        return {RepairToolOutcome::Kind::Written, std::move(report), QString()};
    }
    if (end.kind == Kind::Exited && (end.exitCode == kExitUnrecoverable || end.exitCode == kExitUsageOrIo) && !reason.isEmpty())
        return {end.exitCode == kExitUnrecoverable ? RepairToolOutcome::Kind::Unrecoverable : RepairToolOutcome::Kind::Failed,
                std::nullopt, reason};
    return failed(request.tool + kNoResultText);
}
