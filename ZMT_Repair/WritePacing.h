#pragma once
#include <cstdint>

namespace zmtr {

// Hands a file that is being written to the disk behind the writes, window by window, and waits
// for the disk once it has fallen a few windows behind. Dirty data stays bounded, so that a
// stop never waits for gigabytes of pages on their way out, and the final sync is short.
class WritePacing {
public:
    explicit WritePacing(int fd) : fd_(fd) {}

    // The file was written up to `end` (the furthest so far; the muxers write forward).
    void wrote(std::uint64_t end);
    // The file was emptied: writing starts again from its beginning.
    void restart() { started_ = waited_ = 0; }

private:
    int fd_;
    std::uint64_t started_ = 0;  // writeback asked for up to here
    std::uint64_t waited_ = 0;   // known to be on the disk up to here
};

}  // namespace zmtr
