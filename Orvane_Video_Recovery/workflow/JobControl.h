#pragma once
// What the progress dialog and the job on its worker thread share: the stop request, the job's
// reports of its position, and its waits in the system. When Stop is confirmed while the job
// waits in the system (a read from a source that gives nothing, a child process), the dialog
// closes at once and leaves the job to itself: once its wait ends, the job finds the stop and
// touches nothing but what it owns (its files, its copies of the paths) before it returns.
#include "platform/BlockCopy.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

class JobControl final : public platform::CopyControl {
public:
    // `showPosition` paints a position on the bar, `showStatus` a line above it; they run on the UI
    // thread while the dialog is open.
    explicit JobControl(std::function<void(int)> showPosition, std::function<void(const QString&)> showStatus = {})
        : m_showPosition(std::move(showPosition)), m_showStatus(std::move(showStatus)) {}

    // The job's side, on the worker thread.
    bool StopRequested() override { return m_stop.load(std::memory_order_relaxed); }
    bool WaitInSystem(const std::function<void()>& call) override;
    // Shows `position` and waits until it is painted (nothing when the bar shows it already).
    void ReportProgress(int position);
    // The same at most a few times a second, for positions that follow a copy as it goes.
    void ReportProgressPaced(int position);
    // Shows `text` as the dialog's status line (a job that takes long to stop says so).
    void ReportStatus(const QString& text);

    // Whether the dialog has closed without waiting for the job.
    bool Abandoned() const;

    // The dialog's side: asks the job to stop. True when the job waits in the system and is left
    // to itself, so the dialog may close now.
    bool RequestStop();

private:
    std::function<void(int)> m_showPosition;
    std::function<void(const QString&)> m_showStatus;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    bool m_waiting = false;    // the job is inside WaitInSystem
    bool m_abandoned = false;  // set only while it is
    int m_shown = -1;
    std::chrono::steady_clock::time_point m_shownAt;
};

// Where a bar that goes from `from` to `to` over a copy stands once `copied` of `size` bytes are
// written; at `from` while the size is unknown (0 or less).
int CopyPosition(std::uint64_t copied, std::int64_t size, int from, int to);
