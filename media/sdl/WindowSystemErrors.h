#pragma once
// What the players do when the window system fails under them, e.g. their window destroyed by
// another client or the X server gone: end at once with the failure status -1. Xlib's own
// handlers call exit(); when the main and the pacing thread both meet the error, two exits run
// the process's clean-up at the same time and crash it.

namespace media::sdl {

// Call before SDL starts, so the handler SDL installs passes errors on to these ones. Does
// nothing where there is no X.
void endOnWindowSystemErrors();

}  // namespace media::sdl
