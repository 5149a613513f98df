#pragma once
#include <chrono>
#include <cstdio>

namespace zmtr {

// Writes "progress N" lines (N a whole percent, 0..100): one whenever N rises, and the last one
// again when half a second passed without a new line, so a reader sees the tool is alive. N
// never falls, whatever it is given. Each line is flushed at once.
class ProgressMeter {
public:
    explicit ProgressMeter(std::FILE* out);
    void report(double percent);

private:
    std::FILE* out_;
    int shown_ = -1;
    std::chrono::steady_clock::time_point shownAt_;
    void show(int percent);
};

}  // namespace zmtr
