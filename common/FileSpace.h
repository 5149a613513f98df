#pragma once
// Disk space set aside for a file being written, without changing its size: with delayed
// allocation ext4 reserves space for every page a write dirties, while into blocks set aside
// beforehand the same writes need none of that (here a quarter less time). Only a head start:
// where the file system or the file cannot (a pipe, a device, no fallocate, a full disk) nothing
// happens, and the writes themselves report what matters.
#include <cstdint>

#ifdef __linux__
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace common {

#ifdef __linux__
inline void reserveSpace(int fd, std::uint64_t offset, std::uint64_t length) {
    ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
}

// Gives back the space set aside past the file's end: cutting a file to its own size keeps every
// byte and frees the blocks after them.
inline void releaseSpaceBeyondEnd(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
    int result;
    do result = ::ftruncate(fd, status.st_size);
    while (result != 0 && errno == EINTR);
}
#else
inline void reserveSpace(int, std::uint64_t, std::uint64_t) {}
inline void releaseSpaceBeyondEnd(int) {}
#endif

}  // namespace common
