/*
 * Wraps raw descriptors in two variants, one for the Windows C runtime and one for POSIX, behind
 * the same functions. The open functions put whatever descriptor they get into a FileDescriptor,
 * so a failed open shows as a holder that tests false; the others take the bare number and leave
 * ownership with the holder. A paced copy writes with WriteAll, pushes ranges out with
 * StartWriteback and WaitForWriteback, and makes the result last with SyncData, Close, ReplaceFile
 * and SyncFolder, in that order.
 */
#include "platform/FileDescriptor.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

FileDescriptor::~FileDescriptor() { Close(); }

int FileDescriptor::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        // The result of this close is dropped; call Close() beforehand where it matters.
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

#ifdef _WIN32
namespace {
const wchar_t* wide(const QString& path) { return reinterpret_cast<const wchar_t*>(path.utf16()); }
}  // namespace

bool FileDescriptor::Close() {
    if (m_fd < 0) return true;
    const int fd = m_fd;
    // Cleared before the close, so that neither a second Close() nor the destructor closes a
    // number the system may have given to another file by then.
    m_fd = -1;
    return _close(fd) == 0;
}

FileDescriptor OpenForReading(const QString& path) {
    int fd = -1;
    // The error code is not needed: on failure fd stays -1, which makes the holder test false.
    _wsopen_s(&fd, wide(path), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYRW, 0);
    return FileDescriptor(fd);
}

FileDescriptor CreateForWriting(const QString& path, int permissions, bool mustBeNew) {
    int fd = -1;
    const int how = _O_WRONLY | _O_BINARY | _O_NOINHERIT | _O_CREAT | (mustBeNew ? _O_EXCL : _O_TRUNC);
    // Windows keeps only a read-only mark, so the owner's write bit alone decides: 0644 gives a
    // writable file, 0444 a read-only one.
    _wsopen_s(&fd, wide(path), how, _SH_DENYRW, (permissions & 0200) ? _S_IREAD | _S_IWRITE : _S_IREAD);
    return FileDescriptor(fd);
}

int PermissionBits(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 ? status.st_mode & 0777 : -1;
}

std::int64_t SizeOf(int fd) {
    struct _stat64 status {};
    return _fstat64(fd, &status) == 0 ? ((status.st_mode & _S_IFREG) ? status.st_size : 0) : -1;
}

std::int64_t ReadSome(int fd, void* buffer, std::size_t size) {
    // The runtime's count is an unsigned int and its result an int, so one call asks for at most 1
    // GiB; a larger request simply comes back short, as the caller must expect anyway.
    return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

bool WriteAll(int fd, const void* buffer, std::size_t size) {
    const char* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        const int written = _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
        // Zero counts as failure too, or a write that makes no progress would keep the loop
        // running forever.
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void StartWriteback(int, std::uint64_t, std::uint64_t) {}
void WaitForWriteback(int, std::uint64_t, std::uint64_t) {}
bool SyncData(int fd) { return _commit(fd) == 0; }

bool ReplaceFile(const QString& from, const QString& to) {
    return MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool SyncFolder(const QString&) { return true; }  // MOVEFILE_WRITE_THROUGH has done it
#else
namespace {
QByteArray native(const QString& path) { return QFile::encodeName(path); }
}  // namespace

bool FileDescriptor::Close() {
    if (m_fd < 0) return true;
    const int fd = m_fd;
    m_fd = -1;
    // After EINTR the descriptor is gone on Linux; the data is not known to be lost.
    return ::close(fd) == 0 || errno == EINTR;
}

FileDescriptor OpenForReading(const QString& path) {
    // POSIX has no share modes: a plain open is the closest there is.
    int fd;
    // Opening a FIFO can block until a writer comes, and a signal may interrupt that wait; it is
    // then taken up again.
    do fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

FileDescriptor CreateForWriting(const QString& path, int permissions, bool mustBeNew) {
    const int how = O_WRONLY | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : O_TRUNC);
    return FileDescriptor(::open(native(path).constData(), how, static_cast<mode_t>(permissions & 0777)));
}

int PermissionBits(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}

std::int64_t SizeOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return -1;
    // For a pipe or a device st_size says nothing useful about how much can be read, so 0 is
    // reported instead.
    return S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : 0;
}

std::int64_t ReadSome(int fd, void* buffer, std::size_t size) {
    ssize_t count;
    do count = ::read(fd, buffer, size);
    while (count < 0 && errno == EINTR);
    return count;
}

bool WriteAll(int fd, const void* buffer, std::size_t size) {
    const char* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        // Interrupted before a byte was taken, so the same range is tried again; a signal after
        // some bytes gives a short count, which the lines below handle.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

#ifdef __linux__
void StartWriteback(int fd, std::uint64_t offset, std::uint64_t length) {
    ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}
// Waits for pages already being written, starts those still dirty and waits for them as well.
// Neither the file's metadata nor the drive's own cache is flushed by this, so SyncData is still
// needed at the end.
void WaitForWriteback(int fd, std::uint64_t offset, std::uint64_t length) {
    ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}
#else
void StartWriteback(int, std::uint64_t, std::uint64_t) {}
void WaitForWriteback(int, std::uint64_t, std::uint64_t) {}
#endif

bool SyncData(int fd) {
    int result;
    do result = ::fdatasync(fd);
    while (result < 0 && errno == EINTR);
    return result == 0;
}

// A rename works only within one file system, so `from` has to be made on the one that holds `to`,
// best in the same folder.
bool ReplaceFile(const QString& from, const QString& to) { return ::rename(native(from).constData(), native(to).constData()) == 0; }

bool SyncFolder(const QString& folder) {
    // O_DIRECTORY makes the open fail when the path is not a folder.
    const FileDescriptor handle(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return handle && ::fsync(handle.Get()) == 0;
}
#endif

}  // namespace platform
