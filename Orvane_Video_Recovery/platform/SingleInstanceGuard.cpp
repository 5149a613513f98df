#include "platform/SingleInstanceGuard.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
SingleInstanceGuard::SingleInstanceGuard(const QString&, const QString& mutexName) {
    m_handle = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(mutexName.utf16()));
    const DWORD error = GetLastError();
    // A mutex made by another user's instance may be closed to us: it exists all the same.
    m_anotherInstance = error == ERROR_ALREADY_EXISTS || (!m_handle && error == ERROR_ACCESS_DENIED);
    if (!m_handle && !m_anotherInstance) m_failure = QStringLiteral("system error %1").arg(error);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_handle) CloseHandle(m_handle);
}
#else
namespace {
QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Takes the lock on the open lock file: empty when taken or held by another (`heldByAnother`),
// else why not.
QString lockOrSayWhy(int fd, bool& heldByAnother) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return systemWords(errno);
    if (!S_ISREG(status.st_mode)) return systemWords(EINVAL);
    // A file that others may read would let them hold its lock (flock needs no write access); only
    // its owner can close it, and another who could write it may write the folder anyway.
    if ((status.st_mode & 077) != 0) ::fchmod(fd, 0600);
    int locked;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0) return {};
    if (errno != EWOULDBLOCK) return systemWords(errno);
    heldByAnother = true;
    return {};
}
}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& lockFile, const QString&) {
    // Opened for writing, so that only a user who may write the file can hold its lock.
    m_fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_failure = systemWords(errno);
        return;
    }
    m_failure = lockOrSayWhy(m_fd, m_anotherInstance);
    if (m_failure.isEmpty() && !m_anotherInstance) return;
    ::close(m_fd);
    m_fd = -1;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_fd >= 0) ::close(m_fd);
}
#endif

}  // namespace platform
