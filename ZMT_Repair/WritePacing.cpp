#include "WritePacing.h"

#include <algorithm>
#include <chrono>

#ifdef __linux__
#include <fcntl.h>
#endif

namespace zmtr {
namespace {

// Writeback starts as soon as a window is written.
constexpr std::uint64_t kWindow = 8 << 20;
// Windows left with the disk while older ones are waited for, so it always has work queued.
constexpr std::uint64_t kInFlight = 4 * kWindow;
// At most this is on its way to the disk at once: a stop waits for no more (pages not yet sent
// are dropped with the file, at no cost).
constexpr std::uint64_t kMostInFlight = 8 * kWindow;
// The writer waits while more is not known to be on the disk than the disk has been writing in
// this time, within these bounds. Well ahead, so that the disk's stalls (other writers, the
// journal) do not stall the writer too; no further, so the final sync stays short on a slow disk.
constexpr double kAheadSeconds = 0.5;
constexpr std::uint64_t kLeastAhead = 8 * kWindow, kMostAhead = 128 * kWindow;

std::uint64_t allowedAhead(std::uint64_t onDisk, std::chrono::steady_clock::duration took) {
    const double seconds = std::chrono::duration<double>(took).count();
    if (seconds <= 0) return kLeastAhead;
    const double ahead = static_cast<double>(onDisk) / seconds * kAheadSeconds;
    return static_cast<std::uint64_t>(std::clamp(ahead, static_cast<double>(kLeastAhead), static_cast<double>(kMostAhead)));
}

// Failures here only lose the head start: the final sync reports what matters.
void startWriteback(int fd, std::uint64_t from, std::uint64_t length) {
#ifdef __linux__
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)from, (void)length;
#endif
}

void waitForDisk(int fd, std::uint64_t from, std::uint64_t length) {
#ifdef __linux__
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
#else
    (void)fd, (void)from, (void)length;
#endif
}

}  // namespace

WritePacing::WritePacing() : ahead_(kLeastAhead) {}

void WritePacing::wrote(std::uint64_t end) {
    if (fd_ < 0) return;
    std::unique_lock hold(lock_);
    if (!thread_.joinable() && !ending_) thread_ = std::thread([this] { sendToDisk(); });
    if (end <= written_) return;
    const bool newWindow = end / kWindow != written_ / kWindow;  // the thread has nothing to do before
    written_ = end;
    if (newWindow) changed_.notify_all();
    changed_.wait(hold, [&] { return written_ <= onDisk_ + ahead_ || ending_; });
}

void WritePacing::restart() {
    std::unique_lock hold(lock_);
    written_ = onDisk_ = 0;
    ahead_ = kLeastAhead;
    if (!thread_.joinable()) return;
    restarting_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return !restarting_; });
}

void WritePacing::end() {
    {
        const std::lock_guard hold(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void WritePacing::sendToDisk() {
    std::uint64_t started = 0, waited = 0;  // writeback asked for, and known done, up to here
    auto since = std::chrono::steady_clock::now();  // writing began
    std::unique_lock hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return ending_ || restarting_ || written_ >= started + kWindow; });
        if (ending_) return;
        if (restarting_) {
            started = waited = 0;
            since = std::chrono::steady_clock::now();
            restarting_ = false;
            changed_.notify_all();
            continue;
        }
        const std::uint64_t written = written_;
        hold.unlock();
        for (; written >= started + kWindow && started < waited + kMostInFlight; started += kWindow) startWriteback(fd_, started, kWindow);
        if (started > waited + kInFlight) {
            waitForDisk(fd_, waited, started - kInFlight - waited);
            waited = started - kInFlight;
        }
        hold.lock();
        if (!restarting_) {
            onDisk_ = waited;
            ahead_ = allowedAhead(waited, std::chrono::steady_clock::now() - since);
        }
        changed_.notify_all();
    }
}

}  // namespace zmtr
