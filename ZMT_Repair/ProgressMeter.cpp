#include "ProgressMeter.h"

#include <algorithm>
#include <cmath>

namespace zmtr {

constexpr auto kRepeatAfter = std::chrono::milliseconds(500);

ProgressMeter::ProgressMeter(std::FILE* out) : out_(out) { show(0); }

void ProgressMeter::report(double percent) {
    const int whole = std::isfinite(percent) ? static_cast<int>(std::clamp(percent, 0.0, 100.0)) : 0;
    if (whole > shown_ || std::chrono::steady_clock::now() - shownAt_ >= kRepeatAfter) show(std::max(whole, shown_));
}

void ProgressMeter::show(int percent) {
    shown_ = percent;
    shownAt_ = std::chrono::steady_clock::now();
    std::fprintf(out_, "progress %d\n", percent);
    std::fflush(out_);
}

}  // namespace zmtr
