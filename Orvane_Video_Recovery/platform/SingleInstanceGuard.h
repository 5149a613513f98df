#pragma once
#include <QString>

namespace platform {

// A machine-wide marker that one instance of the program runs. Made before anything else; the
// system releases it when the process ends, also when it crashes. No file stands for it, so
// neither the environment nor files of other users can move, block or fake it: on Linux it is a
// local socket bound to `name` in the abstract namespace, on Windows the named mutex `name`.
class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QString& name);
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
