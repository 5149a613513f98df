#pragma once
#include "RepairTypes.h"
#include "TempOutput.h"

#include <filesystem>
#include <optional>

namespace zmtr {

// Finds out what is wrong with `input` and mends it into `output`, or copies it there byte for
// byte when nothing is (only when `copyHealthy`). `reference` is a healthy recording of the same device, for the damage
// that needs one; without it one is looked for beside `original`, the file input was copied
// from (empty: input itself). Throws Unrecoverable, RepairIoError or RepairStopped.
RepairReport RepairInto(const std::filesystem::path& input, const std::optional<std::filesystem::path>& reference,
                        const std::filesystem::path& original, TempOutput& output, const RepairContext& context,
                        bool copyHealthy = true);

}  // namespace zmtr
