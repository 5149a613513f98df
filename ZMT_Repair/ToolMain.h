#pragma once
#include <atomic>

namespace zmtr {

// Exit statuses of ZMTR.
constexpr int kExitWritten = 0;
constexpr int kExitUnrecoverable = 1;
constexpr int kExitUsageOrIo = 2;
constexpr int kExitStopped = 130;  // the caller ends the process by the stop signal instead

// The tool: `ZMTR [--reference HEALTHY] [--progress] INPUT OUTPUT`. Progress lines and the
// final JSON report go to standard output, the one-line reason for a failure to standard error.
// `stop` is set (by a signal handler) to end the repair; the output is then not written. The tool
// sets it too when standard output is gone (its reader went away): the same stop.
int RunRepairTool(int argc, char** argv, std::atomic<bool>& stop);

}  // namespace zmtr
