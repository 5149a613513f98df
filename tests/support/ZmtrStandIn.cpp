// Stands in for the repair tool. Each run writes its argument vector (each element followed by a
// NUL byte) to "<ZMTR_STANDIN_RECORD>.<n>", n counting the runs from 1, and then follows section
// n of the script named by ZMTR_STANDIN_SCRIPT (sections end with a line "next"), one directive
// a line:
//   out TEXT        TEXT and a line end on standard output (@INPUT@ in it stands for the input)
//   err TEXT        the same on standard error
//   output BYTES    BYTES into the output file (the last argument)
//   copy-input      the input file's bytes (the last argument but one) into the output file
//   temp BYTES      BYTES into ".<output name>.zmtr-<pid>" beside the output, as the tool's
//                   temporary file (left there)
//   block           waits for SIGTERM; then writes "<record>.<n>.terminated" and ends by it
//   wait-term       waits for SIGTERM, writes "<record>.<n>.terminated" and goes on
//   sleep MS        waits MS milliseconds
//   flood BYTES     BYTES lines of "x" on standard output, each line 64 bytes
//   mark NAME       writes "<record>.<n>.NAME"
//   ignore-term     SIGTERM does nothing from here on (only a kill ends a block)
//   exit N          ends with status N
//   crash           ends by SIGKILL, as a crash would end it (without a core file)
// Without a script it acts like the tool on a sound file: progress to 100 and a healthy report.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t terminated = 0;
extern "C" void onTerm(int) { terminated = 1; }

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string withInput(std::string text, const std::string& input) {
    const std::string mark = "@INPUT@";
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), input);
    return text;
}

bool writeWhole(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return static_cast<bool>(file.flush());
}

std::vector<std::string> section(const char* scriptPath, int number) {
    const char* healthy[] = {"out progress 50", "out progress 100",
                             (R"(out {"verdict": "healthy", "container": "mp4", "findings": [], "streams": [{}], )"
                              R"("pictures": 10, "pictures_seen": 10, "tracks_seen": 1, "duration": 0.4})"),
                             "exit 0"};
    if (!scriptPath) return {std::begin(healthy), std::end(healthy)};
    std::ifstream script(scriptPath);
    std::vector<std::string> lines;
    int current = 1;
    for (std::string line; std::getline(script, line);) {
        if (line == "next") {
            ++current;
            continue;
        }
        if (current == number) lines.push_back(line);
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const char* record = std::getenv("ZMTR_STANDIN_RECORD");
    if (!record || argc < 2) return 99;
    int run = 1;
    while (exists(std::string(record) + "." + std::to_string(run))) ++run;
    const std::string runRecord = std::string(record) + "." + std::to_string(run);

    // SIGTERM waits (blocked) until a block takes it, so none is lost between check and wait.
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t term, unblocked;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &unblocked);
    sigdelset(&unblocked, SIGTERM);

    std::string arguments;
    for (int i = 0; i < argc; ++i) arguments.append(argv[i]).push_back('\0');
    if (!writeWhole(runRecord + ".partial", arguments) || std::rename((runRecord + ".partial").c_str(), runRecord.c_str()) != 0)
        return 98;

    for (const std::string& line : section(std::getenv("ZMTR_STANDIN_SCRIPT"), run)) {
        const std::string directive = line.substr(0, line.find(' '));
        const std::string rest =
            withInput(line.size() > directive.size() ? line.substr(directive.size() + 1) : std::string(), argv[argc - 2]);
        if (directive == "out") {
            std::printf("%s\n", rest.c_str());
            std::fflush(stdout);
        } else if (directive == "err") {
            std::fprintf(stderr, "%s\n", rest.c_str());
        } else if (directive == "output") {
            if (!writeWhole(argv[argc - 1], rest)) return 97;
        } else if (directive == "copy-input") {
            if (!writeWhole(argv[argc - 1], readWhole(argv[argc - 2]))) return 97;
        } else if (directive == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (directive == "temp") {
            const std::string output = argv[argc - 1];
            const std::size_t slash = output.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
            const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
            if (!writeWhole(folder + "." + name + ".zmtr-" + std::to_string(getpid()), rest)) return 97;
        } else if (directive == "wait-term") {
            while (!terminated) sigsuspend(&unblocked);
            writeWhole(runRecord + ".terminated", "");
        } else if (directive == "sleep") {
            usleep(static_cast<useconds_t>(std::atoi(rest.c_str())) * 1000u);
        } else if (directive == "flood") {
            const std::string floodLine(63, 'x');
            for (long long left = std::atoll(rest.c_str()); left > 0; left -= 64) std::printf("%s\n", floodLine.c_str());
            if (std::fflush(stdout) != 0) return 96;
        } else if (directive == "mark") {
            writeWhole(runRecord + "." + rest, "");
        } else if (directive == "block") {
            while (!terminated) sigsuspend(&unblocked);
            writeWhole(runRecord + ".terminated", "");
            std::signal(SIGTERM, SIG_DFL);
            sigprocmask(SIG_SETMASK, &unblocked, nullptr);
            std::raise(SIGTERM);
        } else if (directive == "crash") {
            std::raise(SIGKILL);
        } else if (directive == "exit") {
            return std::atoi(rest.c_str());
        }
    }
    return 0;
}
