#pragma once
// Feeds a FIFO from a thread of its own, so a test decides when a job gets its bytes: `before`
// once a reader has opened the FIFO, then, once released, `after` and the end of the stream. A
// feeder never released goes on by itself after a minute, so a job that does not stop still ends.
#include <atomic>
#include <filesystem>
#include <semaphore>
#include <string>
#include <thread>

namespace testsupport {

// Writes `bytes` into a pipe or FIFO; false when a write fails. A reader that has closed its end
// ends the writing quietly (true): the SIGPIPE that would end the test program is held back on
// the calling thread and discarded.
bool writeToReader(int fd, const std::string& bytes);

class FifoFeeder {
public:
    FifoFeeder(std::filesystem::path fifo, std::string before, std::string after);
    ~FifoFeeder();  // releases and joins
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    void Release() { m_release.release(); }
    void Join();
    // Whether the minute passed before the test released it.
    bool WentOnByItself() const { return m_wentOnByItself; }

private:
    std::binary_semaphore m_release{0};
    std::atomic<bool> m_wentOnByItself{false};
    std::thread m_thread;
};

}  // namespace testsupport
