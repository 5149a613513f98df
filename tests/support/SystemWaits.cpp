/*
 * Tells from /proc/self whether a thread is blocked on a given file: descriptorsOn turns the path
 * into descriptor numbers, and aThreadWaitsOn looks for these in the threads' current system
 * calls. Both answers are snapshots that may soon be out of date.
 */
#include "SystemWaits.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace testsupport {

std::vector<int> descriptorsOn(const std::filesystem::path& path) {
    std::vector<int> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        // The link holds an absolute path and is compared by its text, so a relative path finds
        // nothing.
        if (std::filesystem::read_symlink(entry.path(), linkError) == path) found.push_back(std::stoi(entry.path().filename().string()));
    }
    return found;
}

bool aThreadWaitsOn(const std::vector<int>& descriptors) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        // "<number> <first argument in hex> ..." while blocked in a call; "running" otherwise.
        std::ifstream call(task.path() / "syscall");
        std::string number, first;
        if (!(call >> number >> first) || number == "running" || first.rfind("0x", 0) != 0) continue;
        // "0x1f" loses its prefix and is read as 31.
        const long argument = std::stol(first.substr(2), nullptr, 16);
        if (std::find(descriptors.begin(), descriptors.end(), argument) != descriptors.end()) return true;
    }
    return false;
}

}  // namespace testsupport
