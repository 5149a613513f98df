#pragma once
#include <QString>

namespace platform {

// The marker that one instance of the program works in its folder. Made before the program
// touches the folder; the system releases it when the process ends, also when it crashes.
// On Windows it is the named mutex `mutexName`. Elsewhere it is an exclusive lock (flock) on
// `lockFile`, which lies in the folder it protects: only those who may write there can make the
// file, and it is its maker's only (0600), so a user without that right can neither hold the
// lock nor keep the program from starting; a link in its place is never followed.
class SingleInstanceGuard {
public:
    SingleInstanceGuard(const QString& lockFile, const QString& mutexName);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another process made the marker first.
    bool AnotherInstanceRunning() const { return m_anotherInstance; }

    // Why the marker could not be made at all (the system's words); empty when it was made or
    // another instance holds it.
    const QString& Failure() const { return m_failure; }

private:
    bool m_anotherInstance = false;
    QString m_failure;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

}  // namespace platform
