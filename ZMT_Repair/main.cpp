#include "ToolMain.h"

#include <csignal>

namespace {

// Set by SIGINT/SIGTERM; the repair polls it, removes its temporary file and returns.
std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) {
    stopSignal = signal;
    stopRequested.store(true);
}

void catchStopSignals() {
#ifdef _WIN32
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
#else
    // Without SA_RESTART, so a read that blocks (a slow disk, a network share) returns at once.
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    catchStopSignals();
    const int status = zmtr::RunRepairTool(argc, argv, stopRequested);
    if (status == zmtr::kExitStopped && stopSignal != 0) {
        // End as the signal would have ended us, now that nothing is left behind.
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
    return status;
}
