#pragma once
#include "Ffmpeg.h"
#include "RepairTypes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zmtr {

// What is wrong with the container's own structures, seen right after the header was read and
// before any packet: an index that points past the end of the file (MP4/MOV, Matroska Cues),
// an index that is missing or damaged where the format keeps one (AVI, Matroska Cues), a
// Matroska segment without a duration, a size in the header larger than the file (AVI, ASF,
// Matroska: cut, or the index at the end lost), a transport stream that ends mid-packet.
// One finding each; none for a sound container.
std::vector<Finding> ContainerFindings(const AVFormatContext& input, const std::filesystem::path& path,
                                           std::int64_t fileSize);

}  // namespace zmtr
