/*
 * Starts the repair program, ffmpeg and ffprobe as child processes and turns their exit codes and
 * output into plain values that tests can compare. Queries to ffprobe go through probe(), which
 * keeps the log to errors and puts the file last, while ffmpeg gets a complete argument list
 * through run(). A failed measurement shows in the returned value, as -1, an empty string or a
 * nonzero exit code. The calls share no state, so their order does not matter.
 */
#include "RepairRun.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace repairtest {
namespace {

// `argv` includes the program's own name as its first element; `executable` is the path that is
// started.
testsupport::ProcessResult run(const std::string& executable, const std::vector<std::string>& argv) {
    testsupport::ProcessLaunch launch;
    launch.executable = executable;
    launch.argv = argv;
    return testsupport::runProcess(launch);
}

testsupport::ProcessResult probe(const std::filesystem::path& file, const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file.string());
    return run("/usr/bin/ffprobe", argv);
}

}  // namespace

testsupport::ProcessLaunch repairLaunch(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"ZMTR"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::builtProgramLaunch("ZMTR", argv, "");
}

testsupport::ProcessResult runRepair(const std::vector<std::string>& arguments) {
    return testsupport::runProcess(repairLaunch(arguments));
}

std::filesystem::path makeFixture(const std::string& fixtureCase, const std::filesystem::path& folder,
                                  const std::vector<std::pair<std::string, std::string>>& environment) {
    return testsupport::makeRepairFixture(fixtureCase, folder, environment);
}

bool peerRemux(const std::filesystem::path& input, const std::filesystem::path& output) {
    // With the log quiet, the exit code is the only sign of failure. -y lets a repeated run
    // replace `output` without asking.
    return run("/usr/bin/ffmpeg", {"ffmpeg", "-hide_banner", "-loglevel", "quiet", "-nostdin", "-y", "-err_detect",
                                   "ignore_err", "-fflags", "+genpts+discardcorrupt", "-i", input.string(), "-map", "0",
                                   "-c", "copy", output.string()})
               .exitCode == 0;
}

long decodedPictures(const std::filesystem::path& file) {
    // -count_frames makes ffprobe decode the stream instead of trusting a count in the header, and
    // p=0 drops the section name, so the output starts with the number.
    const testsupport::ProcessResult counted = probe(
        file, {"-select_streams", "v:0", "-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"});
    if (counted.exitCode != 0 || counted.out.empty()) return -1;
    // Text that does not start with a number, such as N/A, becomes 0 here, not -1.
    return std::strtol(counted.out.c_str(), nullptr, 10);
}

DecodeRun decodeAll(const std::filesystem::path& file) {
    // The question marks make each map optional, so a file without sound or without video is not
    // an error for that reason.
    const testsupport::ProcessResult decoded =
        run("/usr/bin/ffmpeg", {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"});
    return {decoded.exitCode, decoded.err};
}

std::string formatName(const std::filesystem::path& file) {
    std::string name = probe(file, {"-show_entries", "format=format_name", "-of", "csv=p=0"}).out;
    name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
    return name;
}

int streamCount(const std::filesystem::path& file) {
    const std::string count = probe(file, {"-show_entries", "format=nb_streams", "-of", "csv=p=0"}).out;
    return count.empty() ? -1 : std::atoi(count.c_str());
}

double formatDuration(const std::filesystem::path& file) {
    const std::string seconds = probe(file, {"-show_entries", "format=duration", "-of", "csv=p=0"}).out;
    // ffprobe prints N/A for an unknown duration, which strtod would turn into 0.
    return seconds.empty() || seconds[0] == 'N' ? -1 : std::strtod(seconds.c_str(), nullptr);
}

std::optional<JsonValue> parseJson(const std::string& text) {
    // The last argument turns exceptions off: bad text gives a discarded value instead.
    JsonValue value = JsonValue::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<JsonValue> lastJsonLine(const std::string& out) {
    std::string text = out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Trailing newlines are gone by now, or the last line would be empty. For "a\n{}\n" the last
    // newline left is at 1, so parsing starts at 2.
    return parseJson(text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1));
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so only sorted names can be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace repairtest
