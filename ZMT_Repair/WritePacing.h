#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zmtr {

// Hands a file that is being written to the disk behind the writes, window by window, on a
// thread of its own, so the writer goes on while the disk catches up; the writer waits only
// once the disk has fallen far behind. Dirty data stays bounded, so that a stop never waits for
// gigabytes of pages on their way out, and the final sync is short.
class WritePacing {
public:
    WritePacing();
    ~WritePacing() { end(); }
    WritePacing(const WritePacing&) = delete;
    WritePacing& operator=(const WritePacing&) = delete;

    // The file to pace; nothing is done before.
    void attach(int fd) { fd_ = fd; }
    // The file was written up to `end` (the furthest so far; the writers write forward).
    void wrote(std::uint64_t end);
    // The file was emptied: writing starts again from its beginning.
    void restart();
    // Ends the thread, once what it asked of the disk is done; before the file is synced or closed.
    void end();

private:
    int fd_ = -1;
    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t written_ = 0;  // as far as the writer has come
    std::uint64_t onDisk_ = 0;   // as far as the disk is known to have it
    std::uint64_t ahead_;        // how far the writer may be ahead of the disk
    bool restarting_ = false;
    bool ending_ = false;
    std::thread thread_;

    void sendToDisk();
};

}  // namespace zmtr
