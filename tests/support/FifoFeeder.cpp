#include "FifoFeeder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

namespace {
void writeAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EPIPE) return;  // the reader has stopped reading
        if (n <= 0) {
            ADD_FAILURE() << "writing to the FIFO failed";
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}
}  // namespace

FifoFeeder::FifoFeeder(std::filesystem::path fifo, std::string before, std::string after)
    : m_thread([this, fifo = std::move(fifo), before = std::move(before), after = std::move(after)] {
          // A reader that stops early closes its end; that must not end the test program.
          sigset_t pipeSignal;
          sigemptyset(&pipeSignal);
          sigaddset(&pipeSignal, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
          const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the reader
          if (fd < 0) return;
          writeAll(fd, before);
          if (!m_release.try_acquire_for(std::chrono::minutes(1))) m_wentOnByItself = true;
          writeAll(fd, after);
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
