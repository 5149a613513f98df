#pragma once
#include <SDL.h>

namespace media::sdl {

// Loads one frame into the IYUV texture — Y, U and V planes back to back, `pitch` bytes per luma
// row — and presents the whole texture stretched over `target` (null: the whole render target).
// A texture or renderer that could not be made just shows nothing.
void showFrame(SDL_Renderer* renderer, SDL_Texture* texture, const void* frame, int pitch, const SDL_Rect* target);

}  // namespace media::sdl
