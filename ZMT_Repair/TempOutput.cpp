#include "TempOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace zmtr {
namespace {

#ifdef _WIN32
int createNew(const std::filesystem::path& path, unsigned permissions) {
    int fd = -1;
    const int mode = (permissions & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    _wsopen_s(&fd, path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYWR, mode);
    return fd;
}
std::int64_t writeSome(int fd, std::uint64_t offset, const void* bytes, std::size_t size) {
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
    return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
std::int64_t readSome(int fd, std::uint64_t offset, void* bytes, std::size_t size) {
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
    return _read(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
std::int64_t sizeOf(int fd) {
    struct _stati64 status {};
    return _fstati64(fd, &status) == 0 ? status.st_size : -errno;
}
int syncToDisk(int fd) { return _commit(fd); }
std::int64_t copyInKernel(int, std::uint64_t, int, std::uint64_t, std::size_t) {
    errno = ENOSYS;
    return -1;
}
int truncateToZero(int fd) { return _chsize_s(fd, 0) == 0 ? 0 : -1; }
bool stillOurs(const std::filesystem::path&, int) { return true; }  // the share mode keeps others out
void closeDescriptor(int fd) { _close(fd); }
// An open file cannot be removed here: closed first.
void discard(const std::filesystem::path& path, int fd, std::int64_t) {
    _close(fd);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
void syncFolder(const std::filesystem::path&) {}  // NTFS journals the rename itself
#else
int createNew(const std::filesystem::path& path, unsigned permissions) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(permissions));
}
std::int64_t writeSome(int fd, std::uint64_t offset, const void* bytes, std::size_t size) {
    return ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
}
std::int64_t readSome(int fd, std::uint64_t offset, void* bytes, std::size_t size) {
    return ::pread(fd, bytes, size, static_cast<off_t>(offset));
}
std::int64_t sizeOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : -errno;
}
int syncToDisk(int fd) { return ::fsync(fd); }
std::int64_t copyInKernel(int source, std::uint64_t from, int fd, std::uint64_t to, std::size_t size) {
    auto in = static_cast<loff_t>(from), out = static_cast<loff_t>(to);
    return ::copy_file_range(source, &in, fd, &out, size, 0);
}
int truncateToZero(int fd) { return ::ftruncate(fd, 0); }
// The name still leads to the file this descriptor made: nobody renamed another in its place.
bool stillOurs(const std::filesystem::path& path, int fd) {
    struct stat named {}, opened {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}
void closeDescriptor(int fd) { ::close(fd); }

// Freeing the blocks of a large file can take seconds (ext4 with online discard: about 2 s a GiB
// here), and the last close of a removed file is where that happens. A stop must not wait for it:
// a child process makes that last close once this one has let go, and ZMTR ends at once.
void closeRemovedInBackground(int fd) {
    int handOver[2];
    if (::pipe2(handOver, O_CLOEXEC) != 0) return closeDescriptor(fd);
    const pid_t child = ::fork();
    if (child == 0) {
        // Nothing but the file and the pipe: a descriptor kept open here (the caller's pipe on
        // standard output) would keep the caller waiting for the end of ZMTR's output.
        const auto closeBetween = [](int first, int last) {
            if (first <= last) ::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0);
        };
        const int low = std::min(fd, handOver[0]), high = std::max(fd, handOver[0]);
        closeBetween(0, low - 1);
        closeBetween(low + 1, high - 1);
        ::close_range(static_cast<unsigned>(high) + 1, ~0U, 0);
        char ignored;
        while (::read(handOver[0], &ignored, 1) < 0 && errno == EINTR) {}  // until the parent has let go
        ::close(fd);
        ::_exit(0);
    }
    ::close(fd);
    ::close(handOver[1]);
    ::close(handOver[0]);
}
// The name goes first, so it is gone however long the rest takes.
void discard(const std::filesystem::path& path, int fd, std::int64_t size) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    constexpr std::int64_t kLargeFile = 64 << 20;
    if (size > kLargeFile) closeRemovedInBackground(fd);
    else closeDescriptor(fd);
}
// Makes the rename itself durable; a folder that cannot be synced loses nothing already written.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

}  // namespace

NameSource RandomNames() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return (*engine)(); };
}

TempOutput::TempOutput(std::filesystem::path output, unsigned permissions, const NameSource& names)
    : output_(std::move(output)) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const auto name = "." + output_.filename().string() + ".zmtr-" + std::to_string(names() % 1000000000u);
        const auto candidate = output_.parent_path() / name;
        // Exclusive: a name that exists, a link someone planted there included, is passed over.
        fd_ = createNew(candidate, permissions & 0777);
        if (fd_ >= 0) {
            temp_ = candidate;
            pacing_.attach(fd_);
            return;
        }
        if (errno != EEXIST) failWithError(errno);
    }
    fail("every temporary name beside it is taken");
}

TempOutput::~TempOutput() {
    pacing_.end();
    if (committed_) closeDescriptor(fd_);
    else discard(temp_, fd_, size());  // nothing to tell: the repair already failed or was stopped
}

int TempOutput::writeAt(std::uint64_t offset, const void* bytes, std::size_t size) {
    const auto* next = static_cast<const char*>(bytes);
    const std::uint64_t end = offset + size;
    while (offset < end) {
        const std::int64_t written = writeSome(fd_, offset, next, static_cast<std::size_t>(end - offset));
        if (written < 0 && errno == EINTR) continue;  // a stop is seen by the caller, between writes
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        offset += static_cast<std::uint64_t>(written);
        next += written;
    }
    pacing_.wrote(end);
    return 0;
}

int TempOutput::copyFrom(int source, std::uint64_t sourceOffset, std::uint64_t offset, std::uint64_t size) {
    constexpr std::size_t kBlockBytes = 4 << 20;
    const std::uint64_t end = offset + size;
    while (offset < end && kernelCopies_) {
        const auto block = static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, kBlockBytes));
        const std::int64_t copied = copyInKernel(source, sourceOffset, fd_, offset, block);
        if (copied < 0 && errno == EINTR) continue;
        // Files the kernel cannot copy between (other file systems, old kernels): through memory.
        if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            kernelCopies_ = false;
            break;
        }
        if (copied < 0) return errno;
        if (copied == 0) return EIO;  // the source ended before what it was said to hold
        offset += static_cast<std::uint64_t>(copied);
        sourceOffset += static_cast<std::uint64_t>(copied);
        pacing_.wrote(offset);
    }
    std::vector<std::uint8_t> block;
    while (offset < end) {
        block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, kBlockBytes)));
        const std::int64_t got = readSome(source, sourceOffset, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return EIO;
        if (const int error = writeAt(offset, block.data(), static_cast<std::size_t>(got))) return error;
        offset += static_cast<std::uint64_t>(got);
        sourceOffset += static_cast<std::uint64_t>(got);
    }
    return 0;
}

std::int64_t TempOutput::readAt(std::uint64_t offset, void* bytes, std::size_t size) {
    for (;;) {
        const std::int64_t got = readSome(fd_, offset, bytes, size);
        if (got >= 0) return got;
        if (errno != EINTR) return -errno;
    }
}

std::int64_t TempOutput::size() const { return sizeOf(fd_); }

void TempOutput::empty() {
    if (truncateToZero(fd_) != 0) failWithError(errno);
    pacing_.restart();
}

void TempOutput::fail(const std::string& reason) const {
    throw RepairIoError("Cannot write " + output_.string() + ": " + reason);
}

void TempOutput::failWithError(int error) const { fail(std::strerror(error)); }

void TempOutput::commit(const RepairContext& context) {
    context.throwIfStopped();
    pacing_.end();
    if (syncToDisk(fd_) != 0) failWithError(errno);
    context.throwIfStopped();
    if (!stillOurs(temp_, fd_)) fail("another program replaced the file being written");
    std::error_code error;
    std::filesystem::rename(temp_, output_, error);
    if (error) fail(error.message());
    committed_ = true;
    syncFolder(output_.parent_path());
}

}  // namespace zmtr
