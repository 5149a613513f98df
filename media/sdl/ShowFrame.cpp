/*
 * Uploads one frame and presents it, clearing first so nothing old stays around a `target` smaller
 * than the window.
 */
#include "ShowFrame.h"

namespace media::sdl {

void showFrame(SDL_Renderer* renderer, SDL_Texture* texture, const void* frame, int pitch, const SDL_Rect* target) {
    SDL_UpdateTexture(texture, nullptr, frame, pitch);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, target);
    SDL_RenderPresent(renderer);
}

}  // namespace media::sdl
