#pragma once
#include "RepairTypes.h"
#include "TempOutput.h"

#include <filesystem>

namespace zmtr {

// Copies `from` into `to` (emptied first) byte for byte in large blocks, reporting the share
// copied and stopping between blocks when asked. Throws RepairIoError or RepairStopped.
void CopyBytes(const std::filesystem::path& from, TempOutput& to, const RepairContext& context);

}  // namespace zmtr
