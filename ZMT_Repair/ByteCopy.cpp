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

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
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
bool copyInKernel(const std::filesystem::path& from, const std::filesystem::path& to, Progress& progress) {
    const Descriptor source{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (source.fd < 0) fail(from, errno);
    Descriptor target{::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)};
    if (target.fd < 0) fail(to, errno);
    bool first = true;
    for (;;) {
        progress.context.throwIfStopped();
        const ssize_t copied = ::copy_file_range(source.fd, nullptr, target.fd, nullptr, kBlockBytes, 0);
        if (copied < 0 && first && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) return false;
        if (copied < 0) fail(to, errno);
        if (copied == 0) break;
        first = false;
        progress.add(static_cast<std::size_t>(copied));
    }
    const int fd = target.fd;
    target.fd = -1;
    if (::close(fd) != 0) fail(to, errno);
    return true;
}
#endif

void copyThroughMemory(const std::filesystem::path& from, const std::filesystem::path& to, Progress& progress) {
    const common::FilePtr source = common::openFile(from.string().c_str(), "rb");
    if (!source) fail(from, errno);
    common::FilePtr target = common::openFile(to.string().c_str(), "wb");
    if (!target) fail(to, errno);
    std::vector<char> block(kBlockBytes);
    for (;;) {
        progress.context.throwIfStopped();
        const std::size_t got = std::fread(block.data(), 1, block.size(), source.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, target.get()) != got) fail(to, errno);
        if (got < block.size()) break;
        progress.add(got);
    }
    if (std::ferror(source.get())) fail(from, errno);
    if (std::fclose(target.release()) != 0) fail(to, errno);
}

}  // namespace

void CopyBytes(const std::filesystem::path& from, const std::filesystem::path& to, const RepairContext& context) {
    std::error_code sizeError;
    Progress progress{context, static_cast<double>(std::filesystem::file_size(from, sizeError))};
#ifdef __linux__
    if (!copyInKernel(from, to, progress)) copyThroughMemory(from, to, progress);
#else
    copyThroughMemory(from, to, progress);
#endif
    context.progress(100.0);
}

}  // namespace zmtr
