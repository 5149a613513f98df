#pragma once
// The block copy beneath the repair and save jobs: a copy that can be stopped between any two
// 512-byte blocks and says how far it has come.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// The stop flag is looked at once for every block of this size that was read.
constexpr std::size_t kCopyBlockSize = 512;

enum class CopyOutcome { Completed, Stopped, ReadFailed, WriteFailed };

// What a copy asks of the one who runs it.
class CopyControl {
public:
    // Asked once per block read, before the block is written.
    virtual bool StopRequested() = 0;
    // Makes `call`, which may wait in the system as long as the file takes (a FIFO, a stalled
    // share). False when it was not made because a stop had been asked for already.
    virtual bool WaitInSystem(const std::function<void()>& call) {
        call();
        return true;
    }

protected:
    ~CopyControl() = default;
};

// Copies `source` to `target` until the source ends. The bytes come in stretches (1 MiB from a
// regular file, else 256 KiB); for each 512-byte block of a stretch the control is asked whether
// to stop, and on yes the copy ends with that block and everything after it unwritten. `copied`, when given, hears
// the number of bytes written so far after each stretch.
CopyOutcome CopyInBlocks(int source, int target, CopyControl& control,
                         const std::function<void(std::uint64_t)>& copied = {});

}  // namespace platform
