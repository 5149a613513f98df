#pragma once
// The tests' own connection to the X server the players show their windows on: finds a window
// by its title, reads its place and pixels, and acts on it as a user and a window manager would.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Xlib's own headers stay in the .cpp: their macros (None, Bool, Status) break other headers.
struct _XDisplay;

namespace xdisplay {

using Window = unsigned long;  // Xlib's XID

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels as 0xRRGGBB, row by row.
struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Capture&) const = default;
};

class XDisplay {
public:
    // Opens $DISPLAY; fails the current test when there is none, so a test can never pass on
    // SDL's silent fallback to an off-screen driver.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool connected() const { return display_ != nullptr; }

    // A top-level window titled exactly `title`, once one exists (bounded wait).
    std::optional<Window> waitForWindow(const std::string& title, std::chrono::milliseconds limit);
    // Whether `window` still exists.
    bool exists(Window window);

    // Position of the window's client area on the screen, and its size.
    std::optional<Geometry> geometry(Window window);
    // The window's current content; nothing when it cannot be read (e.g. it has gone).
    std::optional<Capture> capture(Window window);
    std::optional<std::uint32_t> pixel(Window window, int x, int y);

    // What a window manager sends when the user closes the window (WM_DELETE_WINDOW).
    void requestClose(Window window);
    // What another client can do behind the owner's back (as `xdotool windowclose` does).
    void destroy(Window window);
    // Key events for `key` sent to the window: `presses` key-downs in a row (the later ones are
    // what the keyboard's auto-repeat delivers while the key is held), then one key-up.
    void pressKey(Window window, const char* key, int presses = 1);

    // The window that has the keyboard focus: where typed keys go. Nothing when no window has it.
    std::optional<Window> inputFocus();

    // Number of top-level windows any client has created since this connection was opened.
    int windowsCreated();

private:
    std::optional<std::string> title(Window window);

    _XDisplay* display_ = nullptr;
    int windowsCreated_ = 0;
};

}  // namespace xdisplay
