#include "platform/SingleInstanceGuard.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    m_handle = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.utf16()));
    const DWORD error = GetLastError();
    // A mutex made by another user's instance may be closed to us: it exists all the same.
    m_anotherInstance = error == ERROR_ALREADY_EXISTS || (!m_handle && error == ERROR_ACCESS_DENIED);
    if (!m_handle && !m_anotherInstance) m_failure = QStringLiteral("system error %1").arg(error);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_handle) CloseHandle(m_handle);
}
#elif defined(__linux__)
SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    // An abstract socket name starts with a NUL byte; the system frees it with the last descriptor.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray key = name.toUtf8();
    if (static_cast<std::size_t>(key.size()) + 1 > sizeof(address.sun_path)) {
        m_failure = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
        return;
    }
    std::memcpy(address.sun_path + 1, key.constData(), static_cast<std::size_t>(key.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(key.size()));

    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_failure = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return;
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    if (error == EADDRINUSE) m_anotherInstance = true;
    else m_failure = QString::fromLocal8Bit(std::strerror(error));
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (m_fd >= 0) ::close(m_fd);
}
#else
SingleInstanceGuard::SingleInstanceGuard(const QString&) {
    m_failure = QStringLiteral("not supported on this system");
}

SingleInstanceGuard::~SingleInstanceGuard() = default;
#endif

}  // namespace platform
