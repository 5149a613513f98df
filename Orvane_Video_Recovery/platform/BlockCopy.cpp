#include "platform/BlockCopy.h"
#include "platform/FileDescriptor.h"
#include "FileSpace.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
constexpr std::size_t kStretchSize = 256 * 1024;  // fits a core's cache, where a copied byte stays
constexpr std::int64_t kReadFailed = -1;
constexpr std::int64_t kCannotSplice = -2;  // said only before anything was read

// Where a stretch of the source waits between its read and its write.
class StretchHolder {
public:
    virtual ~StretchHolder() = default;
    // Reads the next stretch: its size, 0 at the end, or kReadFailed / kCannotSplice.
    virtual std::int64_t Take(int source) = 0;
    // Writes the first `count` bytes of the stretch taken last; the rest is dropped.
    virtual bool Give(int target, std::size_t count) = 0;
};

class MemoryStretch final : public StretchHolder {
public:
    std::int64_t Take(int source) override {
        const std::int64_t count = ReadSome(source, m_bytes.data(), m_bytes.size());
        return count < 0 ? kReadFailed : count;
    }
    bool Give(int target, std::size_t count) override { return WriteAll(target, m_bytes.data(), count); }

private:
    std::vector<char> m_bytes = std::vector<char>(kStretchSize);
};

#ifdef __linux__
// A pipe of our own: splice(2) moves the source's pages in and out without copying them to user
// space, as cp's in-kernel copy does. What is not given stays in the pipe and goes with it.
class PipeStretch final : public StretchHolder {
public:
    PipeStretch() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        m_out = FileDescriptor(ends[0]);
        m_in = FileDescriptor(ends[1]);
        ::fcntl(m_in.Get(), F_SETPIPE_SZ, static_cast<int>(kStretchSize));  // else the smaller default
        const int size = ::fcntl(m_in.Get(), F_GETPIPE_SZ);
        m_size = size > 0 ? static_cast<std::size_t>(size) : 0;
    }
    std::int64_t Take(int source) override {
        if (m_size == 0) return kCannotSplice;
        ssize_t count;
        do count = ::splice(source, nullptr, m_in.Get(), nullptr, m_size, SPLICE_F_MOVE);
        while (count < 0 && errno == EINTR);
        if (count >= 0) return count;
        const bool unsupported = !m_tookAny && (errno == EINVAL || errno == ENOSYS);
        return unsupported ? kCannotSplice : kReadFailed;
    }
    bool Give(int target, std::size_t count) override {
        m_tookAny = true;
        while (count > 0) {
            const ssize_t moved = ::splice(m_out.Get(), nullptr, target, nullptr, count, SPLICE_F_MOVE);
            if (moved < 0 && errno == EINTR) continue;
            if (moved <= 0) return false;
            count -= static_cast<std::size_t>(moved);
        }
        return true;
    }

private:
    FileDescriptor m_out, m_in;
    std::size_t m_size = 0;
    bool m_tookAny = false;
};
#endif

// How many bytes of a stretch of `count` may be written: those before the block the control stops at.
std::size_t bytesBeforeStop(std::size_t count, CopyControl& control) {
    for (std::size_t block = 0; block < count; block += kCopyBlockSize)
        if (control.StopRequested()) return block;
    return count;
}

// The copy loop, going on after the `done` bytes copied before it; empty when the holder cannot
// take from this source (nothing was read then).
std::optional<CopyOutcome> copyStretches(int source, int target, CopyControl& control, StretchHolder& holder,
                                         const std::function<void(std::uint64_t)>& copied, std::uint64_t done) {
    for (;;) {
        std::int64_t count = kReadFailed;
        if (!control.WaitInSystem([&] { count = holder.Take(source); })) return CopyOutcome::Stopped;
        if (count == kCannotSplice) return std::nullopt;
        if (count == 0) return CopyOutcome::Completed;
        if (count < 0) return control.StopRequested() ? CopyOutcome::Stopped : CopyOutcome::ReadFailed;
        const std::size_t keep = bytesBeforeStop(static_cast<std::size_t>(count), control);
        bool written = false;
        if (!control.WaitInSystem([&] { written = holder.Give(target, keep); })) return CopyOutcome::Stopped;
        if (!written) return control.StopRequested() ? CopyOutcome::Stopped : CopyOutcome::WriteFailed;
        if (keep < static_cast<std::size_t>(count)) return CopyOutcome::Stopped;
        done += keep;
        if (copied) copied(done);
    }
}

#ifdef __linux__
constexpr std::size_t kKernelStretchSize = 1024 * 1024;

struct KernelCopy {
    std::optional<CopyOutcome> outcome;  // empty: the kernel cannot copy (on) from here
    std::uint64_t done = 0;
};

// Space set aside in the target for the bytes to come, given back where the copy did not fill it.
class SpaceReservation {
public:
    SpaceReservation(int target, std::uint64_t length) : m_target(target), m_length(length) {
        const off_t position = ::lseek(target, 0, SEEK_CUR);
        if (position < 0) m_length = 0;
        else common::reserveSpace(target, static_cast<std::uint64_t>(position), length);
    }
    ~SpaceReservation() {
        if (m_filled < m_length) common::releaseSpaceBeyondEnd(m_target);
    }
    SpaceReservation(const SpaceReservation&) = delete;
    SpaceReservation& operator=(const SpaceReservation&) = delete;
    void Filled(std::uint64_t bytes) { m_filled = bytes; }

private:
    int m_target;
    std::uint64_t m_length;
    std::uint64_t m_filled = 0;
};

// Moves up to `count` bytes within the kernel; false on an error. Fewer only at the source's end.
bool copyWithinKernel(int source, int target, std::size_t count, std::size_t& moved) {
    moved = 0;
    while (moved < count) {
        const ssize_t n = ::copy_file_range(source, nullptr, target, nullptr, count - moved, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        moved += static_cast<std::size_t>(n);
    }
    return true;
}

// A regular file is copied as cp copies it, by copy_file_range(2), each byte once inside the
// kernel: 4 GiB took 1.8-2.2 s here, where splicing it through a pipe took 1.9-7.8 s. It goes into
// space set aside for the whole source (1 GiB then took 0.35-0.39 s against 0.43-0.46 s). As the
// kernel reads and writes in one call, the control is asked about every block of a stretch before
// the stretch is copied, and a block it stops at is neither read nor written. Between files the
// kernel will not copy (another file system, a target opened for appending) it copies nothing and
// leaves the copy to the stretch holders.
KernelCopy copyRegularFile(int source, int target, CopyControl& control, const std::function<void(std::uint64_t)>& copied) {
    const std::int64_t sourceSize = SizeOf(source);
    // A call for no bytes tells whether the kernel copies between these two at all.
    if (sourceSize <= 0 || ::copy_file_range(source, nullptr, target, nullptr, 0, 0) != 0) return {};
    SpaceReservation reserved(target, static_cast<std::uint64_t>(sourceSize));
    std::uint64_t done = 0;
    for (;;) {
        const std::int64_t size = SizeOf(source);  // read again: a file still being written is copied on
        if (size < 0) return {std::nullopt, done};
        if (static_cast<std::uint64_t>(size) <= done) return {CopyOutcome::Completed, done};
        const std::size_t stretch = static_cast<std::size_t>(std::min<std::uint64_t>(kKernelStretchSize, static_cast<std::uint64_t>(size) - done));
        const std::size_t keep = bytesBeforeStop(stretch, control);
        std::size_t moved = 0;
        bool fine = true;
        if (!control.WaitInSystem([&] { fine = copyWithinKernel(source, target, keep, moved); })) return {CopyOutcome::Stopped, done};
        done += moved;
        reserved.Filled(done);
        if (moved > 0 && copied) copied(done);
        if (keep < stretch) return {CopyOutcome::Stopped, done};
        // A failure, or a file cut short as it is copied: the stretch holders read on from here (asking
        // about these blocks again) and tell a failed read from a failed write.
        if (!fine || moved < keep) return {std::nullopt, done};
    }
}
#endif
}  // namespace

CopyOutcome CopyInBlocks(int source, int target, CopyControl& control, const std::function<void(std::uint64_t)>& copied) {
    std::uint64_t done = 0;
#ifdef __linux__
    const KernelCopy kernel = copyRegularFile(source, target, control, copied);
    if (kernel.outcome) return *kernel.outcome;
    done = kernel.done;
    PipeStretch pipe;
    if (const std::optional<CopyOutcome> outcome = copyStretches(source, target, control, pipe, copied, done)) return *outcome;
#endif
    MemoryStretch memory;
    return copyStretches(source, target, control, memory, copied, done).value_or(CopyOutcome::ReadFailed);
}

}  // namespace platform
