#pragma once
// Files at the level of the system's descriptors, for the copies that must go at the disk's pace
// and know exactly what reached the disk. Every call reports failure by its result.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace platform {

// An open descriptor, closed (unchecked) when the holder goes; Close() reports the result.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    explicit operator bool() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    bool Close();  // true when the system took everything written
    int Release();  // gives the descriptor up without closing it

private:
    int m_fd = -1;
};

// Opens `path` for reading, denying other programs access where the platform can (Windows share
// modes). Waits as long as the file does (a FIFO without a writer).
FileDescriptor OpenForReading(const QString& path);

// Makes `path` for writing: a new file when `mustBeNew`, else one emptied if it exists. A file
// the call makes gets `permissions` less the process's umask, as cp gives its copies.
FileDescriptor CreateForWriting(const QString& path, int permissions, bool mustBeNew);

// The permission bits (rwx for owner, group, others) of an open file; -1 when unknown.
int PermissionBits(int fd);

// The size of an open file in bytes; 0 for a pipe or a device, -1 when unknown.
std::int64_t SizeOf(int fd);

// Up to `size` bytes, as read(2): 0 at the end, -1 on an error.
std::int64_t ReadSome(int fd, void* buffer, std::size_t size);
// All `size` bytes or false.
bool WriteAll(int fd, const void* buffer, std::size_t size);

// Asks the system to start writing [offset, offset + length) to the disk, without waiting.
void StartWriteback(int fd, std::uint64_t offset, std::uint64_t length);
// Waits until [offset, offset + length) is on the disk (as far as it was started).
void WaitForWriteback(int fd, std::uint64_t offset, std::uint64_t length);
// The file's data on the disk (fdatasync).
bool SyncData(int fd);

// Renames `from` over `to` in one step; `to` is either the old file or the new one, never neither.
bool ReplaceFile(const QString& from, const QString& to);
// The folder's entries on the disk, so that a rename in it survives a crash.
bool SyncFolder(const QString& folder);

}  // namespace platform
