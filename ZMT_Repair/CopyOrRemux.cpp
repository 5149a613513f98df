#include "CopyOrRemux.h"

#include "ByteCopy.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

namespace zmtr {
namespace {

// The byte copy on a thread of its own, beside the judging. It ends when it is done or told to
// stop, and is always joined before the output is touched again.
class BackgroundCopy {
public:
    BackgroundCopy(const std::filesystem::path& from, TempOutput& to) {
        context_.progress = [this](double percent) { percent_.store(percent, std::memory_order_relaxed); };
        context_.stop = &stop_;
        thread_ = std::thread([this, from, &to] {
            try {
                CopyBytes(from, to, context_);
            } catch (const RepairStopped&) {
                // told to stop: the judging found damage, or the caller stops
            } catch (...) {
                error_ = std::current_exception();
            }
            done_.store(true);
        });
    }
    ~BackgroundCopy() { cancel(); }
    BackgroundCopy(const BackgroundCopy&) = delete;
    BackgroundCopy& operator=(const BackgroundCopy&) = delete;

    double percent() const { return percent_.load(std::memory_order_relaxed); }

    void cancel() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }

    // Waits for the whole copy, passing its progress on and a stop to it.
    void finish(const std::function<void(double)>& progress, const RepairContext& context) {
        using namespace std::chrono_literals;
        while (!done_.load()) {
            if (context.stopRequested()) {
                cancel();
                throw RepairStopped();
            }
            progress(percent());
            std::this_thread::sleep_for(50ms);
        }
        thread_.join();
        if (error_) std::rethrow_exception(error_);
        if (stop_.load()) throw RepairStopped();
    }

private:
    RepairContext context_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::atomic<double> percent_{0};
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace

RemuxResult CopyOrRemux(const std::filesystem::path& input, TempOutput& output, const RepairContext& context, bool copySound) {
    // Progress never falls: both halves of the first pass count, and the remux, when one
    // follows, goes on from there.
    double shown = 0;
    const auto show = [&](double percent) {
        shown = std::max(shown, percent);
        context.progress(shown);
    };
    std::optional<BackgroundCopy> copy;
    RepairContext judging = context;
    // Until the copy starts nothing is read: a remux the judging goes on to at once counts as its own.
    judging.progress = [&](double percent) { show(copy ? (percent + copy->percent()) / 2 : percent); };
    RemuxResult judged = JudgeInput(input, output, judging, [&] {
        if (copySound) copy.emplace(input, output);
    });
    if (judged.remuxed) return judged;
    if (judged.opened && judged.report.findings.empty()) {
        if (copySound) {
            if (!copy) copy.emplace(input, output);
            copy->finish([&](double percent) { show((100 + percent) / 2); }, context);
            judged.wroteOutput = true;
        }
        show(100);
        return judged;
    }
    copy.reset();
    if (!judged.opened) return judged;
    RepairContext remuxing = context;
    const double from = shown;
    remuxing.progress = [&](double percent) { show(from + (100 - from) * percent / 100); };
    RemuxResult remuxed = TolerantRemux(input, output, remuxing);
    // The output is a remux now, never the input's bytes: what the judging found says why.
    if (remuxed.report.findings.empty()) remuxed.report.findings = std::move(judged.report.findings);
    return remuxed;
}

}  // namespace zmtr
