#include "platform/SingleInstanceGuard.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace platform {

QString SingleInstanceGuard::LockFilePath(const QString& name) {
    QString safe;
    for (QChar c : name) safe += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.')) ? c : QLatin1Char('_');
    return QDir::tempPath() + QLatin1Char('/') + safe + QStringLiteral(".lock");
}

#ifdef _WIN32
SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    m_handle = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.utf16()));
    m_anotherInstance = GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_handle) CloseHandle(m_handle);
}
#else
SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    // Opened, never written or truncated, and never through a link someone planted in /tmp.
    m_fd = ::open(QFile::encodeName(LockFilePath(name)).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0) return;
    m_anotherInstance = ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_fd >= 0) ::close(m_fd);
}
#endif

}  // namespace platform
