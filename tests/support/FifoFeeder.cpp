/*
 * Feeds a FIFO in two parts from a background thread, with a semaphore as the gate between them.
 * The thread blocks in open until a reader appears, writes the first part, waits at the gate and
 * writes the second. Destruction opens the gate before it joins.
 */
#include "FifoFeeder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

bool writeToReader(int fd, const std::string& bytes) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool written = true;
    for (std::size_t done = 0; done < bytes.size();) {
        // One write may take only part of the bytes: if 4 of 10 are taken, the next round starts
        // at offset 4 and asks for 6.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EPIPE) {
            const timespec now{};
            // Takes the pending SIGPIPE without waiting; left pending, it would be delivered once
            // the old mask is restored.
            sigtimedwait(&pipeSignal, nullptr, &now);  // the reader has stopped reading
            break;
        }
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

// m_thread is the last member, so the semaphore and the flag exist before the thread uses them.
FifoFeeder::FifoFeeder(std::filesystem::path fifo, std::string before, std::string after)
    : m_thread([this, fifo = std::move(fifo), before = std::move(before), after = std::move(after)] {
          const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the reader
          if (fd < 0) return;
          if (!writeToReader(fd, before)) ADD_FAILURE() << "writing to the FIFO failed";
          if (!m_release.try_acquire_for(std::chrono::minutes(1))) m_wentOnByItself = true;
          if (!writeToReader(fd, after)) ADD_FAILURE() << "writing to the FIFO failed";
          ::close(fd);
      }) {}

FifoFeeder::~FifoFeeder() {
    Release();
    Join();
}

void FifoFeeder::Join() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace testsupport
