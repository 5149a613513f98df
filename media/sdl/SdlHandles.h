#pragma once
// Owning holders for the SDL objects the players make, and the library session itself.
#include <SDL.h>

#include <memory>

namespace media::sdl {

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// SDL_Init with the given subsystems; SDL_Quit when it goes out of scope (SDL asks for that
// call on every way out, a failed start included). Declare it before the objects it makes, so
// they are destroyed first.
class Session {
public:
    explicit Session(Uint32 subsystems) : started_(SDL_Init(subsystems) == 0) {}
    ~Session() { SDL_Quit(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool started() const { return started_; }

private:
    bool started_;
};

}  // namespace media::sdl
