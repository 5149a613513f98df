// ZMTS: plays the raw YUV 4:2:0 file "output.yuv" of 320 x 180 frames in a loop, 25 frames per
// second, stretched to the window, until the window is closed.
#include "RefreshClock.h"
#include "SdlHandles.h"
#include "ShowFrame.h"
#include "StdioFile.h"
#include "WindowSystemErrors.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 180;
constexpr std::size_t kFrameBytes = kFrameWidth * kFrameHeight * 12 / 8;  // 86,400
constexpr Uint32 kTickMilliseconds = 40;
constexpr char kInputName[] = "output.yuv";

// The next frame of the file; at its end the file starts again from the first frame, so a
// partial last frame is never shown. Whatever the second read brings is shown: with a file
// shorter than one frame that is the same partly filled buffer every time.
void readNextFrame(std::FILE* input, std::vector<unsigned char>& frame) {
    if (std::fread(frame.data(), 1, frame.size(), input) == frame.size()) return;
    std::fseek(input, 0, SEEK_SET);
    std::fread(frame.data(), 1, frame.size(), input);
}

}  // namespace

// SDL.h turns this into SDL_main where SDL's main-entry layer needs it.
int main(int, char*[]) {
    media::sdl::endOnWindowSystemErrors();
    media::sdl::Session sdl(SDL_INIT_VIDEO);
    if (!sdl.started()) {
        std::printf("Could not initialize SDL - %s\n", SDL_GetError());
        return -1;
    }
    int windowWidth = 500;
    int windowHeight = 500;
    media::sdl::WindowPtr window(SDL_CreateWindow("ffmpeg_Video_SDL", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                                  windowWidth, windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE));
    if (!window) {
        std::printf("SDL: could not create window - exiting:%s\n", SDL_GetError());
        return -1;
    }
    media::sdl::RendererPtr renderer(SDL_CreateRenderer(window.get(), -1, 0));
    media::sdl::TexturePtr texture(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                                                     kFrameWidth, kFrameHeight));

    // Opened for update although only read: a file that cannot be written is refused.
    const common::FilePtr input = common::openFile(kInputName, "rb+");
    if (!input) return -1;

    std::vector<unsigned char> frame(kFrameBytes, 0);
    media::sdl::RefreshClock clock(kTickMilliseconds);
    if (!clock.start()) return -1;

    for (;;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) return -1;
        switch (event.type) {
        case media::sdl::kRefreshEvent: {
            readNextFrame(input.get(), frame);
            const SDL_Rect target{0, 0, windowWidth, windowHeight};
            media::sdl::showFrame(renderer.get(), texture.get(), frame.data(), kFrameWidth, &target);
            clock.refreshHandled();
            break;
        }
        case SDL_WINDOWEVENT:
            SDL_GetWindowSize(window.get(), &windowWidth, &windowHeight);
            break;
        case SDL_QUIT:
            // A refresh event already queued is still shown; the clock answers with the end event.
            clock.requestExit();
            break;
        case media::sdl::kEndEvent:
            return 0;
        default:
            break;
        }
    }
}
