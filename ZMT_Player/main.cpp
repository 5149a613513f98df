// ZMTP: the preview player.
#include "PreviewPlayer.h"

#include <SDL.h>

// SDL.h turns this into SDL_main where SDL's main-entry layer needs it. The input path is
// element 0 of the argument vector: callers start the player with the executable named
// separately and the path alone, in double quotes, as its command line.
int main(int argc, char* argv[]) { return RunPreviewPlayer(argc > 0 ? argv[0] : ""); }
