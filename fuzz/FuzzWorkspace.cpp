/*
 * Makes one temporary folder current for the process, where writeInput then puts each input; a
 * failure in either aborts.
 */
#include "FuzzWorkspace.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzing {
namespace {

std::filesystem::path workspace;

void removeWorkspace() {
    std::error_code ignored;  // nothing left to report to at process end
    std::filesystem::remove_all(workspace, ignored);
}

}  // namespace

void enterWorkspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's in place, so `pattern` then holds the real name.
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
        std::perror("fuzz workspace");
        std::abort();
    }
    workspace = pattern;
    // Registered after `workspace` was constructed, so it runs before that path is destroyed.
    std::atexit(removeWorkspace);
    av_log_set_level(AV_LOG_QUIET);
}

void writeInput(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    // Size 0 passes, leaving an empty file; buffered bytes may fail only at fclose.
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(name);
        std::abort();
    }
}

}  // namespace fuzzing
