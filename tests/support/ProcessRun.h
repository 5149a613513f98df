#pragma once
// Starting programs from tests exactly as a caller would: the executable path given
// separately from the argument vector, so element 0 can be anything (the tools read
// their input path from it). No shell is involved.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport {

struct ProcessLaunch {
    std::string executable;                 // full path of the program file
    std::vector<std::string> argv;          // the whole argument vector, element 0 included
    std::string workingDirectory;           // empty: the test's own
    std::vector<std::pair<std::string, std::string>> extraEnv;  // added to (or replacing in) the environment
    std::vector<std::string> removeEnv;     // variables taken out of the environment
    std::string stdinText;                  // written to the program's standard input, then closed
};

struct ProcessResult {
    bool timedOut = false;
    int exitCode = -1;      // the low 8 bits the program exited with (-1 stays 255); -1 if killed
    int termSignal = 0;     // the signal that ended it, 0 if it exited
    std::string out;        // standard output
    std::string err;        // standard error
};

// A program started in the background; killed on destruction if still running.
class RunningProcess {
public:
    explicit RunningProcess(const ProcessLaunch& launch);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits at most `limit`; the result has timedOut set (and the program still runs) on expiry.
    ProcessResult wait(std::chrono::milliseconds limit);
    // What the program has written to its standard output until now.
    std::string outputSoFar() const;
    void kill(int signal);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outPath_, errPath_, dir_;
    ProcessResult collect() const;
};

// Starts, waits (killing the program after `limit`) and collects its output.
ProcessResult runProcess(const ProcessLaunch& launch, std::chrono::milliseconds limit = std::chrono::seconds(120));

// Path of a program built into the shared output folder (build/bin).
std::string builtProgram(const std::string& name);

// That built program with exactly `argv` as its argument vector, started in `workingDirectory`.
ProcessLaunch builtProgramLaunch(const std::string& name, std::vector<std::string> argv,
                                 const std::string& workingDirectory);

// Polls `condition` every few milliseconds until it holds or `limit` passes; true when it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace testsupport
