#include "ManagedDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

// After every other header: Xlib's macros break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace xdisplay {
namespace {

constexpr std::chrono::seconds kStartWait{60};
constexpr std::chrono::seconds kEndWait{10};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The window a window manager names as its own on `of` (EWMH's check window).
std::optional<::Window> supportingWindow(Display* display, ::Window of) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<::Window> window;
    if (data && type == XA_WINDOW && format == 32 && count == 1) window = *reinterpret_cast<::Window*>(data);
    if (data) XFree(data);
    return window;
}

// Whether a window manager runs on `name`: the root names a check window that names itself.
bool windowManagerRuns(const std::string& name) {
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name.c_str()));
    if (!display) return false;
    const std::optional<::Window> check = supportingWindow(display.get(), DefaultRootWindow(display.get()));
    return check && supportingWindow(display.get(), *check) == check;
}

void end(std::unique_ptr<testsupport::RunningProcess>& process) {
    if (!process) return;
    process->kill(SIGTERM);
    process->wait(kEndWait);
    process.reset();  // kills what is left
}

}  // namespace

ManagedDisplay::ManagedDisplay(const std::string& screen) {
    if (const char* previous = std::getenv("DISPLAY")) m_previousDisplay = previous;
    if (!StartServer(screen) || !StartWindowManager()) return;
    ::setenv("DISPLAY", m_name.c_str(), 1);
    m_ready = true;
}

ManagedDisplay::~ManagedDisplay() {
    end(m_windowManager);
    end(m_server);
    if (!m_ready) return;
    if (m_previousDisplay) ::setenv("DISPLAY", m_previousDisplay->c_str(), 1);
    else ::unsetenv("DISPLAY");
}

bool ManagedDisplay::StartServer(const std::string& screen) {
    // The server picks a free display number itself and writes it, once clients may connect;
    // probing numbers from here could race with servers that other tests start meanwhile.
    testsupport::ProcessLaunch launch;
    launch.executable = "/usr/bin/Xvfb";
    launch.argv = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    m_server = std::make_unique<testsupport::RunningProcess>(launch);
    std::string written;
    const bool told = testsupport::waitUntil(
        [&] {
            written = m_server->outputSoFar();
            return written.find('\n') != std::string::npos || !m_server->running();
        },
        kStartWait);
    const std::size_t digits = written.find_first_not_of("0123456789");
    if (!told || digits == 0 || digits == std::string::npos || written[digits] != '\n') {
        ADD_FAILURE() << "Xvfb did not come up: " << m_server->wait(std::chrono::seconds(0)).err;
        return false;
    }
    m_name = ":" + written.substr(0, digits);
    return true;
}

bool ManagedDisplay::StartWindowManager() {
    testsupport::ProcessLaunch launch;
    launch.executable = "/usr/bin/openbox";
    launch.argv = {"openbox", "--sm-disable"};
    // Its own settings and cache, never the user's; the stock configuration from /etc/xdg.
    launch.extraEnv = {{"DISPLAY", m_name},
                       {"HOME", m_home.path().string()},
                       {"XDG_CONFIG_HOME", (m_home / "config").string()},
                       {"XDG_CACHE_HOME", (m_home / "cache").string()}};
    launch.removeEnv = {"SESSION_MANAGER"};
    m_windowManager = std::make_unique<testsupport::RunningProcess>(launch);
    if (!testsupport::waitUntil([&] { return windowManagerRuns(m_name) || !m_windowManager->running(); }, kStartWait) ||
        !m_windowManager->running()) {
        ADD_FAILURE() << "openbox did not come up on " << m_name << ": " << m_windowManager->wait(std::chrono::seconds(0)).err;
        return false;
    }
    return true;
}

}  // namespace xdisplay
