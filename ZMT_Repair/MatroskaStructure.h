#pragma once
#include "RepairTypes.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zmtr {

// What the EBML structure of a Matroska/WebM file shows before any cluster is read: a Segment
// whose stated size runs past the end of the file (the muxer states it once it has written the
// whole file, so the file was cut). A Segment of unknown size, as a live recording leaves it,
// shows nothing. One finding each.
std::vector<Finding> MatroskaFindings(const std::filesystem::path& input, std::int64_t fileSize);

}  // namespace zmtr
