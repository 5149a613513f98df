#include "ToolMain.h"

#include <csignal>

#ifndef _WIN32
#include <pthread.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

// Set by a stop signal, or when standard output is gone; the repair polls it, removes its
// temporary file and returns.
std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t stopSignal = 0;

#ifndef _WIN32
pthread_t repairThread;

extern "C" void onStopSignal(int signal) {
    stopSignal = signal;
    stopRequested.store(true);
    // A blocked read or write returns early only on the thread the signal meets: pass it to the
    // repair's (the handler then runs there once more and stops here).
    if (!pthread_equal(pthread_self(), repairThread)) pthread_kill(repairThread, signal);
}

void catchStopSignals() {
    repairThread = pthread_self();
    // Without SA_RESTART, so a read that blocks (a slow disk, a network share) returns at once.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // A reader that went away shows as a failed write, which stops the repair like a signal.
    std::signal(SIGPIPE, SIG_IGN);
}
#else
extern "C" void onStopSignal(int signal) {
    stopSignal = signal;
    stopRequested.store(true);
}

void catchStopSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}
#endif

// A caller that dies takes ZMTR with it (as a stop), so nothing it started goes on unseen.
void stopWithTheParent() {
#ifdef __linux__
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) std::raise(SIGTERM);  // it died before the request took hold
#endif
}

}  // namespace

int main(int argc, char** argv) {
    catchStopSignals();
    stopWithTheParent();
    const int status = zmtr::RunRepairTool(argc, argv, stopRequested);
    if (status == zmtr::kExitStopped) {
        // End as the signal would have ended us, now that nothing is left behind; a stop
        // without one is the lost standard output, which ends a writer by SIGPIPE.
#ifdef _WIN32
        const int signal = stopSignal != 0 ? static_cast<int>(stopSignal) : SIGTERM;
#else
        const int signal = stopSignal != 0 ? static_cast<int>(stopSignal) : SIGPIPE;
#endif
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
