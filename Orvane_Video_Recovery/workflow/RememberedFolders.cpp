#include "workflow/RememberedFolders.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kSourceKey = QStringLiteral("Settings/LastSourceFolder");
const QString kDestinationKey = QStringLiteral("Settings/LastDestinationFolder");

// A file dialog lists the folder it starts in, and may read what lies there.
constexpr std::chrono::milliseconds kListingLimit{1000};

// A folder that has gone since is no place to start in, nor one on a file system the system makes
// up, nor one that does not answer (a stalled share): the dialog would wait with it.
QString existingFolder(const QString& key) {
    const QString folder = QSettings().value(key).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || platform::IsOnPseudoFileSystem(folder)) return QString();
    return platform::FolderListsWithin(folder, kListingLimit) ? folder : QString();
}

void rememberFolderOf(const QString& key, const QString& path) {
    QSettings().setValue(key, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}
}  // namespace

QString LastSourceFolder() { return existingFolder(kSourceKey); }
void RememberSourceFolder(const QString& sourcePath) { rememberFolderOf(kSourceKey, sourcePath); }

QString LastDestinationFolder() { return existingFolder(kDestinationKey); }
void RememberDestinationFolder(const QString& destinationPath) { rememberFolderOf(kDestinationKey, destinationPath); }
