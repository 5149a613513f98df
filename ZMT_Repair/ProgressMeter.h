#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace zmtr {

// Writes "progress N" lines (N a whole percent, 0..100): one whenever N rises, and the last one
// again whenever half a second passed without a line, also while the work blocks (a long
// sync, a slow disk), so a reader always sees the tool is alive. N never falls, whatever it is
// given. Each line is flushed at once; `lost` is called (once) when one cannot be written.
class ProgressMeter {
public:
    explicit ProgressMeter(std::FILE* out, std::function<void()> lost = [] {});
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void report(double percent);

private:
    std::FILE* out_;
    std::function<void()> lost_;
    bool written_ = true;  // every line so far
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    int shown_ = -1;
    std::chrono::steady_clock::time_point shownAt_;
    std::thread repeater_;

    void show(int percent);  // with mutex_ held
    void repeat();
};

}  // namespace zmtr
