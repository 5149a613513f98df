#pragma once
// An X server of the test's own with a window manager on it, as users have: Xvfb on a display
// number it finds free, then openbox. Focus and stacking then follow the window manager's rules,
// and tests that run at the same time never share a screen, a focus or a pointer.
#include "ProcessRun.h"
#include "TempDir.h"

#include <memory>
#include <optional>
#include <string>

namespace xdisplay {

class ManagedDisplay {
public:
    // Fails the current test when either does not come up. While it lives, DISPLAY names the
    // server, for the test and for every program the test starts.
    explicit ManagedDisplay(const std::string& screen = "1280x1024x24");
    // The window manager, then the server, ended; DISPLAY as it was.
    ~ManagedDisplay();
    ManagedDisplay(const ManagedDisplay&) = delete;
    ManagedDisplay& operator=(const ManagedDisplay&) = delete;

    bool ready() const { return m_ready; }
    const std::string& name() const { return m_name; }

private:
    bool StartServer(const std::string& screen);
    bool StartWindowManager();

    testsupport::TempDir m_home;  // the window manager's settings and cache
    std::unique_ptr<testsupport::RunningProcess> m_server;
    std::unique_ptr<testsupport::RunningProcess> m_windowManager;
    std::string m_name;
    std::optional<std::string> m_previousDisplay;
    bool m_ready = false;
};

}  // namespace xdisplay
