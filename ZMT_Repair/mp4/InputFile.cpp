#include "InputFile.h"

#include "RepairTypes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace zmtr::mp4 {
namespace {

// What the window reads at a time: a page after a jump, doubling up to a few times the largest
// view while the walk goes on through the bytes, so that what it keeps of the last block is small
// beside what it reads.
constexpr std::size_t kSmallestRead = 4096;
constexpr std::size_t kLargestRead = 4 * InputFile::windowCapacity;
// How far ahead of the walk the disk is asked to read, in blocks of half of it.
constexpr std::uint64_t kAskAhead = 16 << 20;

#ifdef _WIN32
int openForReading(const std::filesystem::path& path) {
    int fd = -1;
    _wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
    return fd;
}
std::int64_t sizeOf(int fd) {
    struct _stati64 status {};
    return _fstati64(fd, &status) == 0 ? status.st_size : -1;
}
std::int64_t readSome(int fd, std::uint64_t offset, void* bytes, std::size_t size) {
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
    return _read(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
void closeDescriptor(int fd) { _close(fd); }
void willNeed(int, std::uint64_t, std::uint64_t) {}
#else
int openForReading(const std::filesystem::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
std::int64_t sizeOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}
std::int64_t readSome(int fd, std::uint64_t offset, void* bytes, std::size_t size) {
    return ::pread(fd, bytes, size, static_cast<off_t>(offset));
}
void closeDescriptor(int fd) { ::close(fd); }
void willNeed(int fd, std::uint64_t offset, std::uint64_t length) {
    ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}
#endif

}  // namespace

InputFile::InputFile(const std::filesystem::path& path) : fd_(openForReading(path)) {
    const std::int64_t length = fd_ >= 0 ? sizeOf(fd_) : -1;
    if (length < 0) {
        if (fd_ >= 0) closeDescriptor(fd_);
        throw RepairIoError("Cannot read " + path.string() + ".");
    }
    size_ = static_cast<std::uint64_t>(length);
}

InputFile::~InputFile() { closeDescriptor(fd_); }

void InputFile::readAhead(std::uint64_t offset, std::uint64_t length) { willNeed(fd_, offset, length); }

std::size_t InputFile::readAt(std::uint64_t offset, std::uint8_t* destination, std::size_t count) {
    if (offset >= size_) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t got = readSome(fd_, offset + done, destination + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw RepairIoError("Read error in the input file.");
        done += static_cast<std::size_t>(got);
    }
    return count;
}

std::span<const std::uint8_t> InputFile::view(std::uint64_t offset, std::size_t count) {
    if (offset >= size_) return {};
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    for (std::size_t i = 0; i < 2; ++i) {
        const Window& window = windows_[i];
        if (offset >= window.start && offset + count <= window.start + window.length) {
            lastUsed_ = i;
            return {window.bytes.data() + (offset - window.start), count};
        }
    }
    // The window the walk goes on in slides; after a jump, the one used less lately moves there.
    const auto onwardIn = [&](const Window& window) { return offset >= window.start && offset <= window.start + window.length; };
    if (!onwardIn(windows_[lastUsed_])) lastUsed_ = 1 - lastUsed_;
    Window& window = windows_[lastUsed_];
    const bool onward = onwardIn(window);
    window.bytes.resize(kLargestRead);
    window.readSize = onward ? std::min(std::max(window.readSize * 2, kSmallestRead), kLargestRead) : kSmallestRead;
    // Walking forward past the end: what the window has from `offset` on is kept, the rest read.
    std::size_t kept = 0;
    if (onward) {
        kept = static_cast<std::size_t>(window.start + window.length - offset);
        std::memmove(window.bytes.data(), window.bytes.data() + (offset - window.start), kept);
    }
    if (offset + kAskAhead / 2 > askedUpTo_) {
        askedUpTo_ = std::max(askedUpTo_, offset);
        readAhead(askedUpTo_, kAskAhead);
        askedUpTo_ += kAskAhead;
    }
    window.start = offset;
    const std::size_t length = std::max(count, window.readSize);
    window.length = kept + readAt(offset + kept, window.bytes.data() + kept, length - kept);
    return {window.bytes.data(), count};
}

}  // namespace zmtr::mp4
