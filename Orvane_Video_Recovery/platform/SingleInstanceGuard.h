#pragma once
#include <QString>

namespace platform {

// A machine-wide marker that one instance of the program runs. Made before anything else; the
// system releases it when the process ends, also when it crashes.
class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QString& name);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another process made the marker first. When the marker cannot be made at all the
    // program runs without the guard, so this is false then.
    bool AnotherInstanceRunning() const { return m_anotherInstance; }

    // The lock file that stands for the marker (POSIX systems).
    static QString LockFilePath(const QString& name);

private:
    bool m_anotherInstance = false;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

}  // namespace platform
