/*
 * Sends FFmpeg's process-wide log either nowhere or to a counter kept at file level. A LogWatch
 * resets that shared state, then installs the counting callback; its destructor installs the
 * silent one, not FFmpeg's default printing.
 */
#include "LogWatch.h"

#include "Ffmpeg.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

namespace zmtr {
namespace {

// av_log_set_callback offers no user pointer, so the counts live here.
std::atomic<int> complaintCount{0};
std::atomic<const void*> ignoredContext{nullptr};
std::atomic<bool> paused{false};
std::atomic<std::thread::id> watchedThread;
std::mutex firstMutex;
std::string firstText;

void countComplaint(void* context, int level, const char* format, va_list arguments) {
    // FFmpeg's levels fall as severity rises, so this drops info and debug lines and lets warnings
    // and errors through.
    if (level > AV_LOG_WARNING || context == ignoredContext.load() || paused.load()) return;
    if (std::this_thread::get_id() != watchedThread.load()) return;
    // The atomic increment lets only the call that saw 0 go on to format and store its text; later
    // ones are just counted.
    if (complaintCount.fetch_add(1) != 0) return;
    char line[512];
    int prefix = 0;  // no "[demuxer @ address]" in front
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::lock_guard lock(firstMutex);
    firstText = text;
}

void ignoreLine(void*, int, const char*, va_list) {}

}  // namespace

void SilenceLibraryLog() { av_log_set_callback(ignoreLine); }

LogWatch::LogWatch() {
    complaintCount = 0;
    ignoredContext = nullptr;
    paused = false;
    watchedThread = std::this_thread::get_id();
    {
        const std::lock_guard lock(firstMutex);
        firstText.clear();
    }
    av_log_set_callback(countComplaint);
}

LogWatch::~LogWatch() { SilenceLibraryLog(); }

void LogWatch::ignore(const void* logContext) { ignoredContext = logContext; }

// This is one flag, not a depth, so Pauses must not overlap: the first one destroyed turns
// counting on again.
LogWatch::Pause::Pause(LogWatch&) { paused = true; }

LogWatch::Pause::~Pause() { paused = false; }

int LogWatch::complaints() const { return complaintCount.load(); }

std::string LogWatch::firstComplaint() const {
    const std::lock_guard lock(firstMutex);
    return firstText;
}

}  // namespace zmtr
