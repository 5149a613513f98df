/*
 * Copies a file by writing a randomly named temporary beside the target and renaming it into place
 * only once its data is synced. Steps that may block in the system run through the control's
 * WaitInSystem, whose false result ends the save as stopped. Until the rename, each early return
 * leaves the target's name alone and lets the temporary's owner remove it. Failures carry the
 * errno of the step that failed.
 */
#include "platform/SafeFileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/WorkingFiles.h"
#include "platform/WriteBehind.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

namespace platform {

namespace {
const QString kTemporaryPrefix = QStringLiteral(".orvane-save-");
constexpr int kTemporaryLetters = 8;

QString newTemporaryName() {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString name = kTemporaryPrefix;
    for (int i = 0; i < kTemporaryLetters; ++i) name += letters[QRandomGenerator::system()->bounded(letters.size())];
    return name;
}

// Files of a save that was killed before it could take its file away.
void removeLeftovers(const QString& folder) {
    const QFileInfoList entries = QDir(folder).entryInfoList({kTemporaryPrefix + QLatin1Char('*')},
                                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    // The wildcard is wider than the names made here: ".orvane-save-notes" fits it, but has five
    // letters instead of eight and is kept.
    for (const QFileInfo& entry : entries)
        if (IsSaveTemporaryName(entry.fileName())) QFile::remove(entry.filePath());
}

bool createTemporary(const QString& folder, int permissions, WorkingFile& temporary) {
    // Each try draws a new name, so a clash with an existing file does not end the save.
    for (int attempt = 0; attempt < 8; ++attempt)
        if (temporary.Create(folder + QLatin1Char('/') + newTemporaryName(), permissions, true)) return true;
    return false;
}

}  // namespace

bool IsSaveTemporaryName(const QString& fileName) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kTemporaryPrefix) + QStringLiteral("[A-Za-z0-9]{%1}").arg(kTemporaryLetters)));
    return pattern.match(fileName).hasMatch();
}

SaveResult SafeFileCopy(const QString& source, const QString& target, CopyControl& control, std::optional<int> permissions,
                        const CopiedBytes& copied) {
    const SaveResult stopped{SaveOutcome::Stopped};
    // The system's reason, taken at once, before another call can overwrite it.
    const auto failed = [] { return SaveResult{SaveOutcome::Failed, errno}; };

    FileDescriptor input;
    if (!control.WaitInSystem([&] { input = OpenForReading(source); }) || control.StopRequested()) return stopped;
    if (!input) return failed();
    if (!permissions) permissions = PermissionBits(input.Get());

    const QString folder = QFileInfo(target).absolutePath();
    removeLeftovers(folder);
    WorkingFile temporary;  // removed when this ends without having renamed it
    // Negative permission bits fall back to 0600, the user's own access only.
    if (!createTemporary(folder, *permissions >= 0 ? *permissions : 0600, temporary)) return failed();

    const std::int64_t size = std::max<std::int64_t>(SizeOf(input.Get()), 0);
    WriteBehind writeBehind(temporary.Descriptor());  // ends before `temporary` closes or goes
    const CopyOutcome outcome = CopyInBlocks(input.Get(), temporary.Descriptor(), control, [&](std::uint64_t written) {
        if (copied) copied(written, size);
        control.WaitInSystem([&] { writeBehind.Advance(written); });
    });
    // Kept now, since finishing the write-behind may overwrite errno before the outcome is looked
    // at.
    const int copyError = errno;
    // Finished after a failed or stopped copy too, before any return below lets the temporary go.
    if (!control.WaitInSystem([&] { writeBehind.Finish(); })) return stopped;
    if (outcome == CopyOutcome::Stopped) return stopped;
    if (outcome != CopyOutcome::Completed) return {SaveOutcome::Failed, copyError};

    bool onDisk = false;
    int syncError = 0;
    if (!control.WaitInSystem([&] {
            // Close runs only after a successful sync, and its own failure counts as well: an
            // error reported that late still keeps the file from replacing the target.
            onDisk = SyncData(temporary.Descriptor()) && temporary.Close();
            syncError = errno;
        }) ||
        control.StopRequested())
        return stopped;
    if (!onDisk) return {SaveOutcome::Failed, syncError};
    // The last stop check lies before this rename; from here on a stop request no longer changes
    // the result.
    if (!temporary.ReplaceInto(target)) return failed();
    // The copy is in place under its name; a folder the system cannot sync (some network file
    // systems refuse) does not undo that.
    SyncFolder(folder);
    return {SaveOutcome::Saved};
}

}  // namespace platform
