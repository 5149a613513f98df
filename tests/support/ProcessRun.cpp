/*
 * Starts programs with posix_spawn and keeps their standard streams as files in a temporary folder
 * of their own. With files instead of pipes nobody has to drain the output while the program runs,
 * and it can be read at any moment. running() reaps an ended child and stores its status, which
 * wait, kill and collect then go by. runProcess wraps all this into one blocking call with a time
 * limit.
 */
#include "ProcessRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

std::vector<std::string> buildEnvironment(const ProcessLaunch& launch) {
    // The map keeps one value per name, so extraEnv replaces an inherited variable instead of
    // adding a second entry. Additions come after removals: a name in both lists ends up set.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& name : launch.removeEnv) env.erase(name);
    for (const auto& [name, value] : launch.extraEnv) env[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn;
// the closing null marks the end of the array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

RunningProcess::RunningProcess(const ProcessLaunch& launch) {
    char tmpl[] = "/tmp/orvane-proc-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    outPath_ = dir_ + "/stdout";
    errPath_ = dir_ + "/stderr";
    const std::string inPath = dir_ + "/stdin";
    // The input is complete on disk before the start, so the child meets the end of file and does
    // not wait for more.
    writeFile(inPath, launch.stdinText);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added: the three streams are open by now, and the
    // test's other descriptors are kept out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!launch.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, launch.workingDirectory.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Own process group, so a kill reaches helpers the program may start.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Zero makes the child the leader of a group whose id is its own pid, so the destructor can
    // address the group as -pid_.
    posix_spawnattr_setpgroup(&attr, 0);

    std::vector<std::string> args = launch.argv;
    if (args.empty()) args.push_back(launch.executable);
    std::vector<std::string> env = buildEnvironment(launch);
    auto argp = pointers(args);
    auto envp = pointers(env);
    const int rc = posix_spawn(&pid_, launch.executable.c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + launch.executable + ": " + std::strerror(rc));
    }
}

RunningProcess::~RunningProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(-pid_, SIGKILL);
        int st = 0;
        // Reaps the killed child, which would otherwise remain as a zombie.
        waitpid(pid_, &st, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

bool RunningProcess::running() {
    if (status_) return false;
    int st = 0;
    // WNOHANG makes this return 0 while the child runs. The status can be fetched only once, so it
    // is kept for later calls.
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        return false;
    }
    return true;
}

void RunningProcess::kill(int signal) {
    // Once the child is reaped the system may reuse its pid, so nothing is sent after that. The
    // signal goes to the program alone, whereas the destructor signals the group.
    if (!status_) ::kill(pid_, signal);
}

ProcessResult RunningProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The state is checked before the deadline, so even a limit of zero notices a program that has
    // already ended.
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ProcessResult r = collect();
            r.timedOut = true;
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return collect();
}

std::string RunningProcess::outputSoFar() const { return readFile(outPath_); }

ProcessResult RunningProcess::collect() const {
    ProcessResult r;
    r.out = readFile(outPath_);
    r.err = readFile(errPath_);
    // exit(3) gives exitCode 3 and termSignal 0, a SIGKILL gives -1 and 9; while the program runs,
    // both keep their defaults.
    if (status_) {
        if (WIFEXITED(*status_)) r.exitCode = WEXITSTATUS(*status_);
        if (WIFSIGNALED(*status_)) r.termSignal = WTERMSIG(*status_);
    }
    return r;
}

ProcessResult runProcess(const ProcessLaunch& launch, std::chrono::milliseconds limit) {
    RunningProcess process(launch);
    ProcessResult r = process.wait(limit);
    if (r.timedOut) {
        process.kill(SIGKILL);
        // Only reaps the killed program; the result returned is the earlier one, with timedOut set
        // and the output up to the limit.
        process.wait(std::chrono::seconds(10));
    }
    return r;
}

std::string builtProgram(const std::string& name) {
    return std::string(ORVANE_BIN_DIR) + "/" + name;
}

ProcessLaunch builtProgramLaunch(const std::string& name, std::vector<std::string> argv,
                                 const std::string& workingDirectory) {
    ProcessLaunch launch;
    launch.executable = builtProgram(name);
    launch.argv = std::move(argv);
    launch.workingDirectory = workingDirectory;
    return launch;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tried before the clock is looked at, so it runs at least once, and success right after
        // the last sleep still counts.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace testsupport
