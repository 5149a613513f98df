#pragma once

#include "RepairProtocol.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Types every repair strategy of ZMTR shares: what it was asked, how it reports progress and
// learns of a stop, and what it tells the caller at the end.
namespace zmtr {

// A stream as the final report lists it: "video", "audio", "subtitle" or "data", and the codec name.
struct StreamSummary {
    std::string type;
    std::string codec;
};

// What was wrong or what was done: a code from repairprotocol::finding for callers to decide
// on, and a short sentence for people, e.g. {"index_rebuilt", "Index rebuilt from the data."}.
struct Finding {
    std::string_view code;
    std::string text;
    bool operator==(const Finding&) const = default;
};

struct RepairReport {
    enum class Verdict { Healthy, Mended };
    Verdict verdict = Verdict::Mended;
    std::string container;              // short demuxer/muxer name, e.g. "mp4", "matroska"
    std::vector<Finding> findings;
    std::vector<StreamSummary> streams;
    int tracksSeen = 0;                 // tracks the input (or its reference) shows
    std::int64_t pictures = 0;          // video pictures in the output
    std::int64_t picturesSeen = 0;      // pictures found in the input, whole or not (for "N of M kept")
    double duration = 0.0;              // seconds
};

// Thrown when nothing playable can be recovered: `reason` is a code from repairprotocol::reason,
// `what()` the one line for the user, saying why and what would help. The tool ends with
// status 1 and writes no output.
struct Unrecoverable : std::runtime_error {
    Unrecoverable(std::string_view reasonCode, const std::string& message) : std::runtime_error(message), reason(reasonCode) {}
    std::string_view reason;
};

// Thrown on an I/O error or a stop; the tool ends with status 2 (or by the signal) and removes its output.
struct RepairIoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct RepairStopped : std::runtime_error {
    RepairStopped() : std::runtime_error("stopped") {}
};

// What a strategy gets from the tool. `progress` takes 0..100 in the strategy's own share of the
// work and is called often (the tool rate-limits and keeps it from falling); `stopRequested`
// is polled at least every few megabytes, and a strategy throws RepairStopped when it is set.
struct RepairContext {
    std::function<void(double percent)> progress = [](double) {};
    const std::atomic<bool>* stop = nullptr;
    bool stopRequested() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
    void throwIfStopped() const {
        if (stopRequested()) throw RepairStopped();
    }
};

}  // namespace zmtr
