#include "ByteCopy.h"

#include "StdioFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zmtr {
namespace {

constexpr std::size_t kBlockBytes = 4 << 20;

[[noreturn]] void failReading(const std::filesystem::path& path, int error) {
    throw RepairIoError(path.string() + ": " + std::strerror(error));
}

struct Progress {
    const RepairContext& context;
    double total;
    double copied = 0;
    void add(std::size_t bytes) {
        copied += static_cast<double>(bytes);
        if (total > 0) context.progress(100.0 * copied / total);
    }
};

#ifdef __linux__
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The kernel copies without the bytes passing through the tool (or shares the blocks, where
// the file system can). False, with nothing written, when it cannot copy between these two files.
bool copyInKernel(const std::filesystem::path& from, TempOutput& to, Progress& progress) {
    const Descriptor source{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (source.fd < 0) failReading(from, errno);
    loff_t read = 0, written = 0;
    for (;;) {
        progress.context.throwIfStopped();
        const ssize_t copied = ::copy_file_range(source.fd, &read, to.descriptor(), &written, kBlockBytes, 0);
        if (copied < 0 && errno == EINTR) continue;  // a stop signal: seen at the top
        if (copied < 0 && written == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) return false;
        if (copied < 0) to.failWithError(errno);
        if (copied == 0) break;
        to.wroteUpTo(static_cast<std::uint64_t>(written));
        progress.add(static_cast<std::size_t>(copied));
    }
    return true;
}
#endif

void copyThroughMemory(const std::filesystem::path& from, TempOutput& to, Progress& progress) {
    const common::FilePtr source = common::openFile(from.string().c_str(), "rb");
    if (!source) failReading(from, errno);
    std::vector<char> block(kBlockBytes);
    std::uint64_t written = 0;
    for (;;) {
        progress.context.throwIfStopped();
        const std::size_t got = std::fread(block.data(), 1, block.size(), source.get());
        if (got > 0) {
            if (const int error = to.writeAt(written, block.data(), got)) to.failWithError(error);
            written += got;
        }
        if (got < block.size()) break;
        progress.add(got);
    }
    if (std::ferror(source.get())) failReading(from, errno);
}

}  // namespace

void CopyBytes(const std::filesystem::path& from, TempOutput& to, const RepairContext& context) {
    std::error_code sizeError;
    Progress progress{context, static_cast<double>(std::filesystem::file_size(from, sizeError))};
    to.empty();
#ifdef __linux__
    if (!copyInKernel(from, to, progress)) copyThroughMemory(from, to, progress);
#else
    copyThroughMemory(from, to, progress);
#endif
    context.progress(100.0);
}

}  // namespace zmtr
