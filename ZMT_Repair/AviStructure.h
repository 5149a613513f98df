#pragma once
#include "RepairTypes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zmtr {

// What the RIFF structure of an AVI file shows: RIFF chunks (the first one and any OpenDML
// "AVIX" extensions) that run past the end of the file, an index that is missing (neither
// idx1 nor an OpenDML super index "indx"), or an idx1 whose entries name no stream chunk or
// point outside the movi list. One finding each.
std::vector<Finding> AviFindings(const std::filesystem::path& input, std::int64_t fileSize);

}  // namespace zmtr
