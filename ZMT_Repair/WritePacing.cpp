#include "WritePacing.h"

#ifdef __linux__
#include <fcntl.h>
#endif

namespace zmtr {
namespace {

// Writeback starts as soon as a window is written.
constexpr std::uint64_t kWindow = 8 << 20;
// Windows left with the disk while older ones are waited for, so it always has work queued.
constexpr std::uint64_t kInFlight = 4 * kWindow;

}  // namespace

void WritePacing::wrote(std::uint64_t end) {
#ifdef __linux__
    // Failures here only lose the head start: the final sync reports what matters.
    for (; end >= started_ + kWindow; started_ += kWindow)
        ::sync_file_range(fd_, static_cast<off_t>(started_), kWindow, SYNC_FILE_RANGE_WRITE);
    if (started_ <= waited_ + kInFlight) return;
    const std::uint64_t reach = started_ - kInFlight;
    ::sync_file_range(fd_, static_cast<off_t>(waited_), static_cast<off_t>(reach - waited_),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    waited_ = reach;
#else
    (void)end;
    (void)fd_;
#endif
}

}  // namespace zmtr
