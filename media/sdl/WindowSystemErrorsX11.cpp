#include "WindowSystemErrors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace media::sdl {
namespace {

constexpr int kFailureStatus = -1;

// _exit runs none of the process's clean-up, so threads that arrive here together cannot
// collide; nothing is left to flush, since the players print only before their window exists.
[[noreturn]] void endNow(const char* what) {
    std::fprintf(stderr, "X error: %s\n", what);
    _exit(kFailureStatus);
}

int onProtocolError(Display* display, XErrorEvent* error) {
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    endNow(text);
}

int onConnectionLost(Display*) { endNow("the connection to the X server was lost"); }

}  // namespace

void endOnWindowSystemErrors() {
    XSetErrorHandler(&onProtocolError);
    XSetIOErrorHandler(&onConnectionLost);
}

}  // namespace media::sdl
