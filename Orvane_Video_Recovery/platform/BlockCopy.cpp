#include "platform/BlockCopy.h"
#include "platform/FileDescriptor.h"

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

// The copy loop; empty when the holder cannot take from this source (nothing was read then).
std::optional<CopyOutcome> copyStretches(int source, int target, CopyControl& control, StretchHolder& holder,
                                         const std::function<void(std::uint64_t)>& copied) {
    std::uint64_t done = 0;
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
}  // namespace

CopyOutcome CopyInBlocks(int source, int target, CopyControl& control, const std::function<void(std::uint64_t)>& copied) {
#ifdef __linux__
    PipeStretch pipe;
    if (const std::optional<CopyOutcome> outcome = copyStretches(source, target, control, pipe, copied)) return *outcome;
#endif
    MemoryStretch memory;
    return copyStretches(source, target, control, memory, copied).value_or(CopyOutcome::ReadFailed);
}

}  // namespace platform
