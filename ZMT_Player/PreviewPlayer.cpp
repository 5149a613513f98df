/*
 * Plays a video in an SDL window, with one event loop driving everything. Clock ticks arrive as
 * events, and each lets the feed show a due picture and decode towards the next. The feed is
 * opened first because the window and texture take their size from it.
 */
#include "PreviewPlayer.h"

#include "PictureFeed.h"
#include "RefreshClock.h"
#include "SdlHandles.h"
#include "ShowFrame.h"
#include "WindowSystemErrors.h"

namespace {

constexpr int kFailure = -1;
// A tick hands on at most one picture, so 10 ms allows about 100 a second; a picture due at 33 ms
// waits for the tick at 40 ms.
constexpr Uint32 kTickMilliseconds = 10;

}  // namespace

int RunPreviewPlayer(const char* inputPath) {
    std::optional<PictureFeed> feed = PictureFeed::open(inputPath);
    if (!feed) return kFailure;
    const int width = feed->width();
    const int height = feed->height();

    media::sdl::endOnWindowSystemErrors();
    // Audio too, although nothing is played: a machine that cannot start it fails here.
    const media::sdl::Session sdl(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO);
    if (!sdl.started()) return kFailure;
    const media::sdl::WindowPtr window(
        SDL_CreateWindow("Video_Player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MOUSE_FOCUS));
    if (!window) return kFailure;
    SDL_SetWindowPosition(window.get(), 30, 30);
    SDL_SetWindowBordered(window.get(), SDL_TRUE);
    const media::sdl::RendererPtr renderer(SDL_CreateRenderer(window.get(), -1, 0));
    const media::sdl::TexturePtr texture(
        SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, width, height));
    // Runs inside step(), before the next picture is converted into the same buffer, so the
    // pointer must not be kept. Passing plane 0 alone is enough because U and V follow Y in one
    // block.
    const auto showPicture = [&](const AVFrame& picture) {
        media::sdl::showFrame(renderer.get(), texture.get(), picture.data[0], picture.linesize[0], nullptr);
    };

    media::sdl::RefreshClock clock(kTickMilliseconds);
    if (!clock.start()) return kFailure;

    for (;;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) return kFailure;
        switch (event.type) {
        case media::sdl::kRefreshEvent: {
            // Each picture shows on the first tick at or after its presentation time.
            const PictureFeed::Step step = feed->step(clock.played(), showPicture);
            clock.refreshHandled();
            if (step.failed) return kFailure;
            // The clock answers with the end event.
            if (step.finished) clock.requestExit();
            break;
        }
        case SDL_KEYDOWN:
            // Every key-down counts, auto-repeats included.
            if (event.key.keysym.sym == SDLK_SPACE) clock.togglePause();
            break;
        case SDL_QUIT:
            // Closing the window returns at once, whereas a finished video keeps looping until the
            // end event arrives.
            clock.requestExit();
            return 0;
        case media::sdl::kEndEvent:
            return 0;
        default:
            break;
        }
    }
}
