/*
 * Runs the repair tool once and reduces all it says to one RepairToolOutcome. While the tool
 * works, each line it hands over either feeds the progress callback or, unless blank, is
 * remembered as the last line. Afterwards the exit status decides which text counts: the last
 * output line for a report, the last standard-error line for a refusal or a plain message.
 * Temporary files of the output are cleared before the ending is judged.
 */
#include "workflow/RepairToolRun.h"
#include "platform/ProgramRun.h"

#include "RepairProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

using repairprotocol::kExitUnrecoverable;
using repairprotocol::kExitUsageOrIo;
using repairprotocol::kExitWritten;

const QString kNotStartedText = QStringLiteral(" could not be started.\nPlease check whether software is properly installed.");
const QString kNoResultText = QStringLiteral(" ended without a result it could explain.\nThe video file was not repaired.");
const QString kUnreadableResultText = QStringLiteral(" gave a result that could not be read.\nThe video file was not repaired.");
const QByteArray kProgressPrefix(repairprotocol::kProgressPrefix.data(), static_cast<qsizetype>(repairprotocol::kProgressPrefix.size()));
const QString kNoIndexReason = RepairProtocolText(repairprotocol::reason::kNoIndex);

// The last line the tool wrote to standard error: its one-line message, or after status 1 the
// reason as JSON.
QByteArray lastLineOf(const QByteArray& standardError) { return standardError.trimmed().split('\n').constLast().trimmed(); }

RepairToolOutcome failed(const QString& message) { return {RepairToolOutcome::Kind::Failed, std::nullopt, message, QString()}; }

// Compares the output name held in each temporary's name, so temporaries of other outputs in the
// same folder stay.
void removeTemporariesOf(const QString& output) {
    const QFileInfo target(output);
    // The temporaries' names start with a dot, which hides them on Unix-like systems; without the
    // Hidden filter the listing would pass them over.
    const QFileInfoList entries = QDir(target.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries)
        if (OutputOfRepairToolTemporary(entry.fileName()) == target.fileName()) QFile::remove(entry.filePath());
}

}  // namespace

// Takes the output's name back out: ".clip.mp4.zmtr-417" gives "clip.mp4". A name of another form
// gives an empty string.
QString OutputOfRepairToolTemporary(const QString& fileName) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(R"(\.(.+)\.zmtr-[0-9]+)")));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool NeedsReferenceRecording(const RepairToolOutcome& outcome) {
    return outcome.kind == RepairToolOutcome::Kind::Unrecoverable && outcome.reason == kNoIndexReason;
}

// Percentages are passed on as they come, even repeated or falling, so a caller that wants a
// steady bar must see to that itself.
RepairToolOutcome RunRepairTool(const RepairToolRequest& request, const std::function<void(int percent)>& progress,
                                const std::function<bool()>& stopRequested, const std::function<void()>& slowToStop) {
    QStringList arguments;
    namespace option = repairprotocol::option;
    if (!request.reference.isEmpty()) arguments << RepairProtocolText(option::kReference) << request.reference;
    if (!request.original.isEmpty()) arguments << RepairProtocolText(option::kCopyOf) << request.original;
    // A sound video is saved from its source: a copy of it would be written (and synced) for nothing.
    arguments << RepairProtocolText(option::kNoHealthyCopy);
    // After "--" a path that starts like an option is still a path.
    arguments << RepairProtocolText(option::kProgress) << RepairProtocolText(option::kEndOfOptions) << request.source << request.output;

    QByteArray lastLine;
    const auto onLine = [&](const QByteArray& line) {
        if (line.startsWith(kProgressPrefix)) {
            bool isNumber = false;
            const int percent = line.mid(kProgressPrefix.size()).toInt(&isNumber);
            // A prefixed line without a number from 0 to 100 is no progress: "42" after the prefix
            // is reported, "142" falls through and is kept like an ordinary line.
            if (isNumber && percent >= 0 && percent <= 100) {
                progress(percent);
                return;
            }
        }
        // Blank lines are passed over so that one after the report does not replace it.
        if (!line.trimmed().isEmpty()) lastLine = line;
    };
    const platform::ProgramEnd end = platform::RunProgram(request.tool, arguments, {onLine, stopRequested, slowToStop});
    // Done ahead of the returns below, so it also covers a run that was stopped or failed.
    removeTemporariesOf(request.output);

    using Kind = platform::ProgramEnd::Kind;
    if (end.kind == Kind::Stopped) return {RepairToolOutcome::Kind::Stopped, std::nullopt, QString(), QString()};
    if (end.kind == Kind::NotStarted) return failed(request.tool + kNotStartedText);
    const QByteArray lastError = lastLineOf(end.standardError);
    // The user knows the video by its own name, not by the working copy's.
    const auto inUsersWords = [&request](QString message) {
        // Without the test, an empty original would cut the path out of the message.
        if (!request.original.isEmpty()) message.replace(request.source, request.original);
        return message;
    };
    if (end.kind == Kind::Exited && end.exitCode == kExitWritten) {
        std::optional<RepairReport> report = ParseRepairReport(lastLine);
        // The exit status alone is not enough: without a readable report the run counts as failed,
        // and MendSource then deletes the output.
        if (!report) return failed(request.tool + kUnreadableResultText);
        return {RepairToolOutcome::Kind::Written, std::move(report), QString(), QString()};
    }
    if (end.kind == Kind::Exited && end.exitCode == kExitUnrecoverable) {
        std::optional<RepairRefusal> refusal = ParseRepairRefusal(lastError);
        // A refusal that cannot be parsed falls through to the cases below, as there is no reason
        // or message to pass on.
        if (refusal) return {RepairToolOutcome::Kind::Unrecoverable, std::nullopt, inUsersWords(refusal->message), refusal->reason};
    }
    if (end.kind == Kind::Exited && end.exitCode == kExitUsageOrIo && !lastError.isEmpty())
        return failed(inUsersWords(QString::fromUtf8(lastError)));
    // Catches what is left, such as an unknown status or a known one without usable text, so the
    // caller still gets a message to show.
    return failed(request.tool + kNoResultText);
}
