#include "platform/SafeFileCopy.h"
#include "platform/FileDescriptor.h"
#include "platform/WorkingFiles.h"
#include "platform/WriteBehind.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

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
    for (const QFileInfo& entry : entries)
        if (IsSaveTemporaryName(entry.fileName())) QFile::remove(entry.filePath());
}

bool createTemporary(const QString& folder, int permissions, WorkingFile& temporary) {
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

SaveOutcome SafeFileCopy(const QString& source, const QString& target, CopyControl& control) {
    FileDescriptor input;
    if (!control.WaitInSystem([&] { input = OpenForReading(source); }) || control.StopRequested()) return SaveOutcome::Stopped;
    if (!input) return SaveOutcome::Failed;
    const int permissions = PermissionBits(input.Get());

    const QString folder = QFileInfo(target).absolutePath();
    removeLeftovers(folder);
    WorkingFile temporary;  // removed when this ends without having renamed it
    if (!createTemporary(folder, permissions >= 0 ? permissions : 0600, temporary)) return SaveOutcome::Failed;

    WriteBehind writeBehind(temporary.Descriptor());  // ends before `temporary` closes or goes
    const CopyOutcome copied = CopyInBlocks(input.Get(), temporary.Descriptor(), control, [&](std::uint64_t written) {
        control.WaitInSystem([&] { writeBehind.Advance(written); });
    });
    if (!control.WaitInSystem([&] { writeBehind.Finish(); })) return SaveOutcome::Stopped;
    if (copied == CopyOutcome::Stopped) return SaveOutcome::Stopped;
    if (copied != CopyOutcome::Completed) return SaveOutcome::Failed;

    bool onDisk = false;
    if (!control.WaitInSystem([&] { onDisk = SyncData(temporary.Descriptor()) && temporary.Close(); }) || control.StopRequested())
        return SaveOutcome::Stopped;
    if (!onDisk || !temporary.ReplaceInto(target)) return SaveOutcome::Failed;
    // The copy is in place under its name; a folder the system cannot sync (some network file
    // systems refuse) does not undo that.
    SyncFolder(folder);
    return SaveOutcome::Saved;
}

}  // namespace platform
