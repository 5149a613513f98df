#include "platform/WriteBehind.h"
#include "platform/FileDescriptor.h"

namespace platform {

namespace {
// Writeback starts window by window, as soon as a window is written.
constexpr std::uint64_t kWindow = 8 * 1024 * 1024;
// Windows left with the disk while older ones are waited for, so it always has work queued.
constexpr std::uint64_t kInFlight = 4 * kWindow;
// What may wait for the disk before the writer waits too: well above what the thread leaves
// unconfirmed, so the writer waits only when the disk falls behind, and little enough for the
// final sync (and a stop during it) to be short.
constexpr std::uint64_t kMostNotOnDisk = 128 * 1024 * 1024;
}  // namespace

WriteBehind::WriteBehind(int fd) : m_fd(fd), m_thread([this] { SendToDisk(); }) {}

WriteBehind::~WriteBehind() { Finish(); }

void WriteBehind::Advance(std::uint64_t written) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_written = written;
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return m_written - m_onDisk <= kMostNotOnDisk || m_finishing; });
}

void WriteBehind::Finish() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_finishing = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
}

void WriteBehind::SendToDisk() {
    std::uint64_t started = 0;  // writeback asked for up to here
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [&] { return m_written >= started + kWindow || m_finishing; });
        if (m_finishing) return;
        const std::uint64_t written = m_written;
        const std::uint64_t onDisk = m_onDisk;
        hold.unlock();
        for (; written >= started + kWindow; started += kWindow) StartWriteback(m_fd, started, kWindow);
        // The newest windows stay with the disk while the older ones are waited for.
        const std::uint64_t reached = started > kInFlight ? started - kInFlight : 0;
        if (reached > onDisk) WaitForWriteback(m_fd, onDisk, reached - onDisk);
        hold.lock();
        if (reached > m_onDisk) m_onDisk = reached;
        m_changed.notify_all();
    }
}

}  // namespace platform
