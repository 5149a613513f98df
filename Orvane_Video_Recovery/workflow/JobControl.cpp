/*
 * Coordinates a worker's job with the dialog that may stop it. One mutex guards the waiting and
 * abandoned flags, so a stop comes either before a wait, which is then refused, or during it,
 * which abandons the job. Reports check for abandonment before they go to the UI thread.
 */
#include "workflow/JobControl.h"
#include "platform/UiThread.h"

#include <algorithm>

namespace {
constexpr std::chrono::milliseconds kPacedInterval{250};
}

bool JobControl::WaitInSystem(const std::function<void()>& call) {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (StopRequested()) return false;
        m_waiting = true;
    }
    // Runs without the lock, or RequestStop would block the UI thread until the wait ended.
    call();
    const std::lock_guard<std::mutex> hold(m_lock);
    m_waiting = false;
    // True even if a stop came during the call, so the job must check for one afterwards.
    return true;
}

bool JobControl::RequestStop() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_stop = true;
    if (m_waiting) m_abandoned = true;
    return m_abandoned;
}

bool JobControl::Abandoned() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_abandoned;
}

void JobControl::ReportProgress(int position) {
    // Abandoned only while waiting in the system, so this answer holds until the next wait.
    if (position == m_shown || Abandoned()) return;
    m_shown = position;
    m_shownAt = std::chrono::steady_clock::now();
    platform::CallOnUiThread([this, position] { m_showPosition(position); });
}

void JobControl::ReportProgressPaced(int position) {
    // Early positions are dropped, not queued.
    if (std::chrono::steady_clock::now() - m_shownAt >= kPacedInterval) ReportProgress(position);
}

void JobControl::ReportStatus(const QString& text) {
    if (!m_showStatus || Abandoned()) return;
    platform::CallOnUiThread([this, text] { m_showStatus(text); });
}

// With 50 of 200 bytes copied, a bar from 10 to 90 stands at 10 + 0.25 * 80 = 30. More bytes than
// `size` still give `to`.
int CopyPosition(std::uint64_t copied, std::int64_t size, int from, int to) {
    if (size <= 0) return from;
    const double share = std::min(1.0, static_cast<double>(copied) / static_cast<double>(size));
    return from + static_cast<int>(share * (to - from));
}
