/*
 * Starts the program in an environment built from the test's folder and drives it from outside
 * with command-line tools. The constructor writes the answers and makes the folders before it
 * launches the process, since the program may read them at once. WaitForFrame then polls the
 * process's visible windows and remembers the frame, which Click needs. AnswersLog reads the file
 * beside the answers and is meant to be called after WaitForExit.
 */
#include "WizardProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {
const std::filesystem::path kArtefacts = ORVANE_SHELL_ARTEFACTS;
}

std::string TestInstanceFolder(const std::filesystem::path& home) { return home.string(); }

// The first element names a program in /usr/bin, so argv must not be empty. The output is handed
// over even when the tool fails, which lets VisibleWindows treat a search without a match as an
// empty list.
bool RunTool(const std::vector<std::string>& argv, std::string* out) {
    testsupport::ProcessLaunch launch;
    launch.executable = "/usr/bin/" + argv.front();
    launch.argv = argv;
    const testsupport::ProcessResult result = testsupport::runProcess(launch, std::chrono::seconds(30));
    if (out) *out = result.out;
    return result.exitCode == 0;
}

WizardProcess::WizardProcess(const std::filesystem::path& home, const std::string& name,
                             const std::vector<std::string>& answers, const std::vector<std::string>& arguments,
                             Answers mode, const std::filesystem::path& runtimeFolder)
    : m_answers(home / (name + ".answers")) {
    std::string script;
    // One answer per line: {"ok", "yes"} becomes "ok\nyes\n". An empty list still writes an empty
    // file, as the program ends with code 2 when it cannot read its answers.
    for (const std::string& answer : answers) script += answer + "\n";
    testsupport::writeFile(m_answers, script);
    std::filesystem::create_directories(home / "config");

    testsupport::ProcessLaunch launch;
    launch.executable = testsupport::builtProgram("orvane-video-repair");
    launch.argv = {launch.executable};
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    // Every process gets a temporary folder of its own; the instances of one test share a folder
    // of their own for the instance guard's lock, which only they use.
    std::filesystem::create_directories(home / "tmp" / name);
    const std::filesystem::path runtime = runtimeFolder.empty() ? home / "runtime" : runtimeFolder;
    std::filesystem::create_directories(runtime);
    // Folders are created with the rights the umask leaves, so access for group and others is
    // taken away afterwards.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);  // only the user's, as the session makes it
    launch.extraEnv = {{"TMPDIR", (home / "tmp" / name).string()},
                       {"XDG_CONFIG_HOME", (home / "config").string()},
                       {"XDG_RUNTIME_DIR", runtime.string()},
                       {"ORVANE_TEST_INSTANCE_FOLDER", TestInstanceFolder(home)}};
    // In Real mode nothing is added, and the removal below keeps a value inherited from the test's
    // own environment from scripting the program.
    if (mode == Answers::Scripted) launch.extraEnv.emplace_back("ORVANE_SCRIPTED_ANSWERS", m_answers.string());
    launch.removeEnv = {"QT_QPA_PLATFORM", "ORVANE_SCRIPTED_ANSWERS"};
    m_process = std::make_unique<testsupport::RunningProcess>(launch);
}

std::vector<xdisplay::Window> WizardProcess::VisibleWindows() {
    std::string out;
    std::vector<xdisplay::Window> windows;
    // xdotool ends with 1 when it finds nothing.
    RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_process->pid())}, &out);
    std::istringstream lines(out);
    for (xdisplay::Window window = 0; lines >> window;) windows.push_back(window);
    return windows;
}

// Returns the remembered window on later calls, even if more windows are open by then. The result
// is empty when the display is not connected, the program ends first or the time runs out.
std::optional<xdisplay::Window> WizardProcess::WaitForFrame() {
    if (!m_display.connected()) return std::nullopt;  // XDisplay has said why
    if (!m_frame) {
        testsupport::waitUntil(
            [this] {
                const std::vector<xdisplay::Window> windows = VisibleWindows();
                // Only a lone window is taken for the frame; while two are visible the wait goes
                // on.
                if (windows.size() == 1) m_frame = windows.front();
                return m_frame.has_value() || !m_process->running();
            },
            kWindowWait);
    }
    return m_frame;
}

bool WizardProcess::WaitForVisibleWindows(std::size_t count) {
    return testsupport::waitUntil([&] { return VisibleWindows().size() == count; }, kWindowWait);
}

void WizardProcess::Click(int x, int y) {
    ASSERT_TRUE(m_frame);
    // With --window the coordinates count from the frame's corner, and --sync holds the click back
    // until the pointer has moved.
    EXPECT_TRUE(RunTool({"xdotool", "mousemove", "--sync", "--window", std::to_string(*m_frame), std::to_string(x),
                         std::to_string(y), "click", "1"}));
}

void WizardProcess::Type(xdisplay::Window window, const std::string& keys) {
    EXPECT_TRUE(RunTool({"xdotool", "windowfocus", "--sync", std::to_string(window)}));
    EXPECT_TRUE(RunTool({"xdotool", "key", keys}));
}

void WizardProcess::Screenshot(xdisplay::Window window, const std::string& name) {
    std::filesystem::create_directories(kArtefacts);
    EXPECT_TRUE(RunTool({"import", "-window", std::to_string(window), (kArtefacts / (name + ".png")).string()})) << name;
}

testsupport::ProcessResult WizardProcess::WaitForExit() { return m_process->wait(kWindowWait); }

std::string WizardProcess::AnswersLog() const {
    const std::filesystem::path log = m_answers.string() + ".log";
    // A log that was not written reads as empty, so a comparison with "" holds for it too.
    return std::filesystem::exists(log) ? testsupport::readFile(log) : std::string();
}
