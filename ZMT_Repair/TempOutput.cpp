#include "TempOutput.h"

#include "RepairTypes.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zmtr {
namespace {

std::string describe(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

#ifdef _WIN32
bool flushToDisk(const std::filesystem::path& file) {
    const int fd = _wopen(file.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0) return false;
    const bool ok = _commit(fd) == 0;
    return _close(fd) == 0 && ok;
}
void flushFolder(const std::filesystem::path&) {}  // NTFS journals the rename itself
#else
bool flushToDisk(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}
// Makes the rename itself durable; a folder that cannot be synced loses nothing already written.
void flushFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

}  // namespace

TempOutput::TempOutput(const std::filesystem::path& output) : output_(output) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto name = "." + output.filename().string() + ".zmtr-" + std::to_string(random() % 1000000000u);
        const auto candidate = output.parent_path() / name;
        // "x": created here, never an existing file (or a link someone planted).
        if (std::FILE* file = std::fopen(candidate.string().c_str(), "wbx")) {
            std::fclose(file);
            temp_ = candidate;
            return;
        }
        if (errno != EEXIST) throw RepairIoError("Cannot write the output: " + describe(candidate, errno));
    }
    throw RepairIoError("Cannot make a temporary file beside " + output.string());
}

TempOutput::~TempOutput() {
    if (committed_) return;
    std::error_code ignored;  // nothing to tell: the repair already failed or was stopped
    std::filesystem::remove(temp_, ignored);
}

void TempOutput::commit() {
    if (!flushToDisk(temp_)) throw RepairIoError("Cannot write the output: " + describe(temp_, errno));
    std::error_code error;
    std::filesystem::rename(temp_, output_, error);
    if (error) throw RepairIoError("Cannot write " + output_.string() + ": " + error.message());
    committed_ = true;
    flushFolder(output_.parent_path());
}

}  // namespace zmtr
