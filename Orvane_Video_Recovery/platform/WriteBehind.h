#pragma once
// Sends a file that is being written to the disk as it grows, on a thread of its own, so that the
// final sync has little left to do and the writer does not wait for the disk unless the disk
// falls far behind.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

class WriteBehind {
public:
    // `fd` must stay open until Finish() has returned.
    explicit WriteBehind(int fd);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // The file now holds `written` bytes from its start. Waits while more than a bounded amount
    // of it is not yet known to be on the disk.
    void Advance(std::uint64_t written);
    // Ends the thread once the writeback it has started is on the disk.
    void Finish();

private:
    void SendToDisk();

    const int m_fd;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_written = 0;  // as far as the writer has come
    std::uint64_t m_onDisk = 0;   // as far as the disk is known to have it
    bool m_finishing = false;
    std::thread m_thread;
};

}  // namespace platform
