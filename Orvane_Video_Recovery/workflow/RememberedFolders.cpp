#include "workflow/RememberedFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kSourceKey = QStringLiteral("Settings/LastSourceFolder");
const QString kDestinationKey = QStringLiteral("Settings/LastDestinationFolder");

// A folder that has gone since is no place to start in.
QString existingFolder(const QString& key) {
    const QString folder = QSettings().value(key).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void rememberFolderOf(const QString& key, const QString& path) {
    QSettings().setValue(key, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}
}  // namespace

QString LastSourceFolder() { return existingFolder(kSourceKey); }
void RememberSourceFolder(const QString& sourcePath) { rememberFolderOf(kSourceKey, sourcePath); }

QString LastDestinationFolder() { return existingFolder(kDestinationKey); }
void RememberDestinationFolder(const QString& destinationPath) { rememberFolderOf(kDestinationKey, destinationPath); }
