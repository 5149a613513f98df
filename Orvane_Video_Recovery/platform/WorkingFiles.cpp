#include "platform/WorkingFiles.h"

#include <QFile>
#include <mutex>
#include <set>
#include <thread>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
// Making, renaming and removing a listed file all happen under the lock, so that a clean-up at
// termination never misses a file that is being made.
struct WorkingFileList {
    std::mutex lock;
    std::set<QString> paths;
};

WorkingFileList& list() {
    // Never destroyed: a job that outlives the program's objects may still take its file off.
    static auto* files = new WorkingFileList;
    return *files;
}
}  // namespace

bool WorkingFile::Create(const QString& path, int permissions, bool mustBeNew) {
    WorkingFileList& files = list();
    const std::lock_guard<std::mutex> hold(files.lock);
    m_file = CreateForWriting(path, permissions, mustBeNew);
    if (!m_file) return false;
    m_path = path;
    m_listed = true;
    files.paths.insert(path);
    return true;
}

WorkingFile::~WorkingFile() {
    if (!m_listed) return;
    WorkingFileList& files = list();
    const std::lock_guard<std::mutex> hold(files.lock);
#ifdef _WIN32
    m_file.Close();  // an open file keeps its name here
    QFile::remove(m_path);
#else
    QFile::remove(m_path);
    // The name is gone; the system frees the file's pages at its last close, which for a copy of
    // a whole video takes a while (0.1 s a GiB here). Nobody need wait for that.
    std::thread([fd = m_file.Release()] { FileDescriptor(fd).Close(); }).detach();
#endif
    files.paths.erase(m_path);
}

bool WorkingFile::ReplaceInto(const QString& target) {
    WorkingFileList& files = list();
    const std::lock_guard<std::mutex> hold(files.lock);
    if (!m_listed || !ReplaceFile(m_path, target)) return false;
    m_listed = false;
    files.paths.erase(m_path);
    return true;
}

void RemoveAllWorkingFiles() {
    WorkingFileList& files = list();
    const std::lock_guard<std::mutex> hold(files.lock);
    for (const QString& path : files.paths) QFile::remove(path);
    files.paths.clear();
}

#ifdef _WIN32
void RemoveWorkingFilesOnTermination() {}
#else
namespace {
int g_signalPipe[2] = {-1, -1};

void passSignalOn(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[1], &number, 1);
    errno = savedErrno;
}

// Off the signal handler, where taking the list's lock is allowed; the UI thread may be busy.
void removeThenEnd() {
    unsigned char number = 0;
    while (::read(g_signalPipe[0], &number, 1) < 0 && errno == EINTR) {
    }
    RemoveAllWorkingFiles();
    std::signal(number, SIG_DFL);
    std::raise(number);
}
}  // namespace

void RemoveWorkingFilesOnTermination() {
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
    std::thread(removeThenEnd).detach();
    struct sigaction action {};
    action.sa_handler = passSignalOn;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT}) ::sigaction(signal, &action, nullptr);
}
#endif

}  // namespace platform
