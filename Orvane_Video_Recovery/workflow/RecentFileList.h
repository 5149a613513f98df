#pragma once
#include <QObject>
#include <QStringList>

// The standard profile settings' list of recently opened documents. Nothing in the program shows
// it; it is read at start-up and written back when the program ends, under the application's
// settings key (QSettings: the registry on Windows, a configuration file elsewhere).
class CRecentFileList : public QObject {
    Q_OBJECT
public:
    CRecentFileList(int size, QObject* parent);

    void ReadList();
    void WriteList() const;

    // Puts `path` first; an entry for the same file moves up, the oldest falls off the end.
    void Add(const QString& path);

    QStringList Files() const { return m_files; }

private:
    int m_size;
    QStringList m_files;
};
