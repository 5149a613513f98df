#pragma once
#include "RepairTypes.h"

#include <filesystem>

namespace zmtr {

// Copies `from` over `to` byte for byte in large blocks, reporting the share copied and
// stopping between blocks when asked. Throws RepairIoError or RepairStopped.
void CopyBytes(const std::filesystem::path& from, const std::filesystem::path& to, const RepairContext& context);

}  // namespace zmtr
