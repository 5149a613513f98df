// The players' pacing thread on SDL's event queue alone, without a window.
#include "ProcessRun.h"
#include "RefreshClock.h"
#include "SdlHandles.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using media::sdl::kRefreshEvent;

int queuedRefreshEvents() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, kRefreshEvent, kRefreshEvent); }

TEST(RefreshClockTest, QueuesNoSecondRefreshEventBeforeTheFirstIsHandled) {
    const media::sdl::Session sdl(SDL_INIT_EVENTS);
    ASSERT_TRUE(sdl.started()) << SDL_GetError();
    media::sdl::RefreshClock clock(1);
    ASSERT_TRUE(clock.start());
    for (int handled = 0; handled < 3; ++handled) {
        SCOPED_TRACE(handled);
        ASSERT_TRUE(testsupport::waitUntil([] { return queuedRefreshEvents() > 0; }, 10s)) << "no refresh event";
        // Dozens of ticks while the event loop is busy elsewhere.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(queuedRefreshEvents(), 1);
        SDL_FlushEvent(kRefreshEvent);
        clock.refreshHandled();
    }
}

}  // namespace
