#pragma once
// The pacing thread both players run beside their event loop: it pushes one refresh event per
// tick (none while paused) until it is asked to exit, then one end event. A refresh event is
// never pushed while the last one waits to be handled, so when a picture takes longer than a
// tick, refresh events do not pile up in front of the user's input. It also keeps the time
// played, which stands still while paused.
#include <SDL.h>

#include <atomic>
#include <chrono>

namespace media::sdl {

// Private event types; only the type field is filled in.
inline constexpr Uint32 kRefreshEvent = SDL_USEREVENT + 1;
inline constexpr Uint32 kEndEvent = SDL_USEREVENT + 2;

class RefreshClock {
public:
    explicit RefreshClock(Uint32 tickMilliseconds);
    // Asks a running thread to exit and waits for it.
    ~RefreshClock();
    RefreshClock(const RefreshClock&) = delete;
    RefreshClock& operator=(const RefreshClock&) = delete;

    // Clears both flags and starts the thread; false when SDL could not make it.
    bool start();

    // Both are safe from any thread. The thread answers an exit request with the end event
    // after its current tick.
    void requestExit() { exit_ = true; }
    void togglePause() { pause_ = !pause_; }
    // The event loop calls this once it has handled a refresh event; the next tick pushes another.
    void refreshHandled() { refreshPending_ = false; }
    // The time played as of the last tick: the time since start() less the paused ticks.
    std::chrono::milliseconds played() const { return std::chrono::milliseconds(played_.load()); }

private:
    static int run(void* clock);

    const Uint32 tickMilliseconds_;
    std::atomic<bool> exit_{false};
    std::atomic<bool> pause_{false};
    std::atomic<bool> refreshPending_{false};
    std::atomic<Uint64> played_{0};  // milliseconds
    SDL_Thread* thread_ = nullptr;
};

}  // namespace media::sdl
