/*
 * Looks at and drives other programs' windows over one Xlib connection that lives as long as the
 * object. Windows can vanish between any two requests, so X errors are swallowed and the queries
 * report failure through an empty result or false. The constructor subscribes to window creation
 * on the root, and those events wait in the connection's queue until they are counted. Apart from
 * the methods that test connected() themselves, the calls need an open connection.
 */
#include "XDisplay.h"

#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// After every other header: see XDisplay.h.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xdisplay {
namespace {

// A window that disappears between two requests is normal here; Xlib's default handler
// would end the test program for it. The failing call reports the failure by its result.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};
struct ImageDeleter {
    // XDestroyImage releases the pixel data along with the structure; XFree would release only the
    // structure.
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Scales one colour field to 0..255, whatever its width. With mask 0x07E0 the shift is 5 and the
// maximum 63, so a field value of 32 gives 32 * 255 / 63 = 129. The mask's bits must be
// contiguous. A zero mask returns early because the shift loop would never find a set bit.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint32_t>(value * 255 / maximum);
}

}  // namespace

XDisplay::XDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        ADD_FAILURE() << "DISPLAY is not set: the window tests must run inside an X server (xvfb-run -a)";
        return;
    }
    display_ = XOpenDisplay(name);
    if (!display_) {
        ADD_FAILURE() << "cannot open the X display " << name;
        return;
    }
    // The handler applies to the whole process, so it also covers other Xlib connections in the
    // test program.
    XSetErrorHandler(&ignoreXError);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Waits until the server has processed the subscription, so a window created after the
    // constructor returns is not missed.
    XSync(display_, False);
}

XDisplay::~XDisplay() {
    if (display_) XCloseDisplay(display_);
}

std::optional<std::string> XDisplay::title(Window window) {
    XTextProperty property{};
    if (!XGetWMName(display_, window, &property) || !property.value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return text;
}

// Walks the whole tree below the root, not just its direct children, because a window manager may
// have put the window inside a frame. An untitled window yields an empty optional, which equals no
// string.
std::optional<Window> XDisplay::waitForWindow(const std::string& wanted, std::chrono::milliseconds limit) {
    std::optional<Window> found;
    const auto search = [&] {
        std::vector<Window> pending{DefaultRootWindow(display_)};
        while (!pending.empty()) {
            const Window parent = pending.back();
            pending.pop_back();
            Window root = 0, grandParent = 0, *children = nullptr;
            unsigned count = 0;
            // A window that has gone since it was listed is skipped, and the search goes on with
            // the rest.
            if (!XQueryTree(display_, parent, &root, &grandParent, &children, &count)) continue;
            const std::unique_ptr<Window, XFreeDeleter> owned(children);
            for (unsigned i = 0; i < count; ++i) {
                if (title(children[i]) == wanted) {
                    found = children[i];
                    return true;
                }
                pending.push_back(children[i]);
            }
        }
        return false;
    };
    if (!connected() || !testsupport::waitUntil(search, limit)) return std::nullopt;
    return found;
}

bool XDisplay::exists(Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) != 0;
}

std::optional<Geometry> XDisplay::geometry(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
    Geometry g{0, 0, attributes.width, attributes.height};
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own origin is translated to root coordinates instead.
    if (!XTranslateCoordinates(display_, window, attributes.root, 0, 0, &g.x, &g.y, &child)) return std::nullopt;
    return g;
}

std::optional<Capture> XDisplay::capture(Window window) {
    const std::optional<Geometry> g = geometry(window);
    if (!g) return std::nullopt;
    // The server refuses this if the window is unmapped or has shrunk since its size was read; the
    // image is then null.
    const std::unique_ptr<XImage, ImageDeleter> image(
        XGetImage(display_, window, 0, 0, static_cast<unsigned>(g->width), static_cast<unsigned>(g->height), AllPlanes, ZPixmap));
    if (!image) return std::nullopt;
    Capture c{g->width, g->height, {}};
    c.pixels.reserve(static_cast<std::size_t>(g->width) * static_cast<std::size_t>(g->height));
    for (int y = 0; y < g->height; ++y) {
        for (int x = 0; x < g->width; ++x) {
            const unsigned long p = XGetPixel(image.get(), x, y);
            // Red 0x12, green 0x34 and blue 0x56 pack to 0x123456. The pixel at (x, y) ends up at
            // index y * width + x.
            c.pixels.push_back(channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                               channel(p, image->blue_mask));
        }
    }
    return c;
}

std::optional<std::uint32_t> XDisplay::pixel(Window window, int x, int y) {
    const std::unique_ptr<XImage, ImageDeleter> image(XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap));
    if (!image) return std::nullopt;
    const unsigned long p = XGetPixel(image.get(), 0, 0);
    return channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 | channel(p, image->blue_mask);
}

void XDisplay::requestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. It is only
    // a request: the window stays until that client acts on it.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XDisplay::destroy(Window window) {
    XDestroyWindow(display_, window);
    // Waits for the server to carry out the request, so a following exists() already sees the
    // result.
    XSync(display_, False);
}

// Three presses send four events: three KeyPress and a single KeyRelease. They go to the given
// window whatever has the focus, and carry X's mark for sent events, which a client can choose to
// ignore.
void XDisplay::pressKey(Window window, const char* key, int presses) {
    XEvent event{};
    event.xkey.display = display_;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display_, XStringToKeysym(key));
    for (int i = 0; i < presses; ++i) {
        event.xkey.type = KeyPress;
        XSendEvent(display_, window, True, KeyPressMask, &event);
    }
    event.xkey.type = KeyRelease;
    XSendEvent(display_, window, True, KeyReleaseMask, &event);
    XFlush(display_);
}

std::optional<Window> XDisplay::inputFocus() {
    if (!connected()) return std::nullopt;
    ::Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display_, &focus, &revertTo);
    if (focus == None || focus == PointerRoot) return std::nullopt;
    return focus;
}

int XDisplay::windowsCreated() {
    if (!connected()) return 0;
    // Brings in the events of everything the server has done so far. False keeps the queue; True
    // would throw away the events about to be counted.
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // The total is kept between calls: two windows before the first call and one after it give
        // 2, then 3. Other events are taken off the queue and dropped.
        if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display_)) ++windowsCreated_;
    }
    return windowsCreated_;
}

}  // namespace xdisplay
