/*
 * Prints progress lines from the caller's thread, through report, and from a repeater thread. Both
 * reach show with mutex_ held, which keeps shown_ and shownAt_ matched to the last line. lost_
 * runs under that lock too, so it must not call report.
 */
#include "ProgressMeter.h"

#include "RepairProtocol.h"

#include <algorithm>
#include <cmath>

namespace zmtr {

constexpr auto kRepeatAfter = std::chrono::milliseconds(500);

ProgressMeter::ProgressMeter(std::FILE* out, std::function<void()> lost) : out_(out), lost_(std::move(lost)) {
    {
        const std::lock_guard lock(mutex_);
        show(0);
    }
    repeater_ = std::thread(&ProgressMeter::repeat, this);
}

ProgressMeter::~ProgressMeter() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    repeater_.join();
}

void ProgressMeter::report(double percent) {
    // Truncates, so 99.9 shows as 99; NaN and infinity count as 0.
    const int whole = std::isfinite(percent) ? static_cast<int>(std::clamp(percent, 0.0, 100.0)) : 0;
    const std::lock_guard lock(mutex_);
    if (whole > shown_) show(whole);
}

void ProgressMeter::show(int percent) {
    shown_ = percent;
    shownAt_ = std::chrono::steady_clock::now();
    const std::string_view prefix = repairprotocol::kProgressPrefix;
    const bool written = std::fprintf(out_, "%.*s%d\n", static_cast<int>(prefix.size()), prefix.data(), percent) > 0 &&
                         std::fflush(out_) == 0;
    if (!written && written_) lost_();
    written_ = written_ && written;
}

void ProgressMeter::repeat() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        // A report does not wake this thread: with lines at 0 and 300 ms it wakes at 500, sees 200
        // ms passed and waits until 800.
        if (std::chrono::steady_clock::now() - shownAt_ >= kRepeatAfter) show(shown_);
        wake_.wait_until(lock, shownAt_ + kRepeatAfter, [this] { return ending_; });
    }
}

}  // namespace zmtr
