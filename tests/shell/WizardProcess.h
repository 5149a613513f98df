#pragma once
// The real windowed program, started from the build's bin folder on the X display as a user
// would start it, with its message boxes and file dialogs answered from a script
// (ORVANE_SCRIPTED_ANSWERS). Its lock, settings and answers live in a folder of the test's own.
#include "ProcessRun.h"
#include "XDisplay.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WizardProcess {
public:
    // `home` holds a temporary folder per process (TMPDIR), the settings (XDG_CONFIG_HOME), the
    // user's runtime folder (XDG_RUNTIME_DIR, "runtime") and "<name>.answers"; the processes of one
    // home are instances of one program (TestInstanceFolder) of one user. A process given a runtime
    // folder of its own is as another user's, whose instances cannot reach this user's.
    // Unscripted, the program shows its real boxes and dialogs.
    enum class Answers { Scripted, Real };
    WizardProcess(const std::filesystem::path& home, const std::string& name, const std::vector<std::string>& answers,
                  const std::vector<std::string>& arguments = {}, Answers mode = Answers::Scripted,
                  const std::filesystem::path& runtimeFolder = {});

    testsupport::RunningProcess& Process() { return *m_process; }

    // The program's windows that are on the screen now.
    std::vector<xdisplay::Window> VisibleWindows();
    // The main frame, once it is on the screen.
    std::optional<xdisplay::Window> WaitForFrame();
    bool WaitForVisibleWindows(std::size_t count);

    // A left click at (x, y) of the main frame.
    void Click(int x, int y);
    // Keys as xdotool names them ("alt+h"), typed into `window` after giving it the keyboard focus
    // (there is no window manager to do that).
    void Type(xdisplay::Window window, const std::string& keys);
    // Keeps a picture of `window` as a test artefact "<name>.png".
    void Screenshot(xdisplay::Window window, const std::string& name);

    // Waits for the end of the program; the log of the boxes and dialogs it met is then readable.
    testsupport::ProcessResult WaitForExit();
    std::string AnswersLog() const;

    xdisplay::XDisplay& Display() { return m_display; }

private:
    std::filesystem::path m_answers;
    xdisplay::XDisplay m_display;
    std::unique_ptr<testsupport::RunningProcess> m_process;
    std::optional<xdisplay::Window> m_frame;
};

// The single-instance name the wizard started for `home` uses in place of the real one (a test
// hook), so that test runs never meet a real instance or each other.
std::string TestInstanceFolder(const std::filesystem::path& home);

// Starts a helper program the tests use (xdotool, import) and waits for it; true when it ended with 0.
bool RunTool(const std::vector<std::string>& argv, std::string* out = nullptr);

constexpr std::chrono::seconds kWindowWait{30};
