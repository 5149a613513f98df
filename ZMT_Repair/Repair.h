#pragma once
#include "RepairTypes.h"

#include <filesystem>
#include <optional>

namespace zmtr {

struct RepairRequest {
    std::filesystem::path input;
    std::optional<std::filesystem::path> reference;  // a healthy recording of the same device
    std::filesystem::path original;  // input is a copy of it, and a reference is looked for beside it; empty: none
    std::filesystem::path output;
    bool copyHealthy = true;  // false: a healthy input is reported, and no OUTPUT is made
};

// The whole repair as the tool runs it: refuses an output that is the input itself, writes
// through a temporary file beside the output and puts it in place only when complete. Never
// writes the input. Throws Unrecoverable, RepairIoError or RepairStopped, leaving no output.
RepairReport RepairFile(const RepairRequest& request, const RepairContext& context);

}  // namespace zmtr
