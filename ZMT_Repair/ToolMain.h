#pragma once
#include "RepairProtocol.h"

#include <atomic>

namespace zmtr {

using repairprotocol::kExitStopped;
using repairprotocol::kExitUnrecoverable;
using repairprotocol::kExitUsageOrIo;
using repairprotocol::kExitWritten;

// The tool: `ZMTR [--reference HEALTHY] [--progress] INPUT OUTPUT`. Progress lines and the
// final JSON report go to standard output, the one-line reason for a failure to standard error
// (followed by the same as a JSON line with its code when nothing could be recovered).
// `stop` is set (by a signal handler) to end the repair; the output is then not written. The tool
// sets it too when standard output is gone (its reader went away): the same stop.
int RunRepairTool(int argc, char** argv, std::atomic<bool>& stop);

}  // namespace zmtr
