#include "RefreshClock.h"

namespace media::sdl {
namespace {

bool push(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return SDL_PushEvent(&event) == 1;
}

}  // namespace

RefreshClock::RefreshClock(Uint32 tickMilliseconds) : tickMilliseconds_(tickMilliseconds) {}

RefreshClock::~RefreshClock() {
    if (!thread_) return;
    requestExit();
    SDL_WaitThread(thread_, nullptr);
}

bool RefreshClock::start() {
    // Cleared here rather than in the new thread, so a request made as soon as this returns
    // cannot be wiped out by a thread that is slow to get going.
    exit_ = false;
    pause_ = false;
    refreshPending_ = false;
    played_ = 0;
    thread_ = SDL_CreateThread(&RefreshClock::run, nullptr, this);
    return thread_ != nullptr;
}

int RefreshClock::run(void* clock) {
    auto& self = *static_cast<RefreshClock*>(clock);
    Uint64 lastTick = SDL_GetTicks64();
    do {
        // Measured rather than counted: a tick lasts at least its length, and often longer.
        const Uint64 now = SDL_GetTicks64();
        if (!self.pause_) self.played_ += now - lastTick;
        lastTick = now;
        if (!self.pause_ && !self.refreshPending_.exchange(true)) {
            // An event the queue refused is not pending. (Set after a push that worked, the
            // flag could overwrite the event loop's "handled".)
            if (!push(kRefreshEvent)) self.refreshPending_ = false;
        }
        SDL_Delay(self.tickMilliseconds_);
    } while (!self.exit_);
    self.exit_ = false;
    self.pause_ = false;
    push(kEndEvent);
    return 0;
}

}  // namespace media::sdl
