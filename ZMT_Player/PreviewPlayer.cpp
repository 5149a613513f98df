#include "PreviewPlayer.h"

#include "DecodeStep.h"
#include "PictureConverter.h"
#include "RefreshClock.h"
#include "SdlHandles.h"
#include "ShowFrame.h"
#include "VideoSource.h"

namespace {

constexpr int kFailure = -1;
constexpr Uint32 kTickMilliseconds = 10;

}  // namespace

int RunPreviewPlayer(const char* inputPath) {
    std::optional<VideoSource> source = VideoSource::open(inputPath);
    if (!source) return kFailure;
    AVCodecContext& decoder = source->decoder();
    const int width = decoder.width;
    const int height = decoder.height;

    // Every picture is converted to the size and format the stream starts with, so the texture
    // made for that size keeps working when later pictures differ.
    media::PictureConverter converter(width, height);
    if (!converter.ok()) return kFailure;
    av_dump_format(&source->input(), 0, inputPath, 0);
    if (!converter.prepare(width, height, decoder.pix_fmt)) return kFailure;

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

    const media::PacketPtr packet(av_packet_alloc());
    if (!packet) return kFailure;
    media::DecodeStep decode(decoder);
    bool draining = false;
    bool conversionFailed = false;
    const auto showPicture = [&](const AVFrame& picture) {
        const AVFrame* converted = converter.convert(picture);
        if (!converted) {
            conversionFailed = true;
            return false;
        }
        media::sdl::showFrame(renderer.get(), texture.get(), converted->data[0], converted->linesize[0], nullptr);
        // Held pictures come out one per refresh event, as far as the events queued reach.
        return !draining;
    };

    media::sdl::RefreshClock clock(kTickMilliseconds);
    if (!clock.start()) return kFailure;

    for (;;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) return kFailure;
        switch (event.type) {
        case media::sdl::kRefreshEvent: {
            // After a failed read the empty packet asks the decoder for the pictures it holds.
            draining = !source->readVideoPacket(*packet);
            if (draining) clock.requestExit();
            const media::DecodeOutcome outcome = decode.send(draining ? nullptr : packet.get(), showPicture);
            av_packet_unref(packet.get());
            if (outcome.error != 0 || conversionFailed) return kFailure;
            break;
        }
        case SDL_KEYDOWN:
            // Every key-down counts, auto-repeats included.
            if (event.key.keysym.sym == SDLK_SPACE) clock.togglePause();
            break;
        case SDL_QUIT:
            clock.requestExit();
            return 0;
        case media::sdl::kEndEvent:
            return 0;
        default:
            break;
        }
    }
}
