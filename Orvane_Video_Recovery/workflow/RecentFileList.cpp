/*
 * Keeps a bounded list of paths, newest first, in memory; only ReadList and WriteList touch the
 * stored settings.
 */
#include "workflow/RecentFileList.h"

#include <QSettings>

namespace {
const QString kSection = QStringLiteral("Recent File List");

QString entryKey(int index) { return kSection + QStringLiteral("/File%1").arg(index + 1); }
}  // namespace

CRecentFileList::CRecentFileList(int size, QObject* parent) : QObject(parent), m_size(size) {}

void CRecentFileList::ReadList() {
    QSettings settings;
    m_files.clear();
    for (int i = 0; i < m_size; ++i) {
        const QString file = settings.value(entryKey(i)).toString();
        if (!file.isEmpty()) m_files << file;
    }
}

void CRecentFileList::WriteList() const {
    QSettings settings;
    // Clears the whole group first, since a list shorter than the stored one would otherwise leave
    // its old higher-numbered entries behind.
    settings.remove(kSection);
    for (int i = 0; i < m_files.size(); ++i) settings.setValue(entryKey(i), m_files[i]);
}

void CRecentFileList::Add(const QString& path) {
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > m_size) m_files.removeLast();
}
