#pragma once
// Rebuilding the index of an MP4/MOV/M4V/3GP/3G2 recording whose movie box (moov) was never
// written or was cut off, from its media data and a healthy recording of the same device.
#include "../RepairTypes.h"
#include "../TempOutput.h"

#include <filesystem>
#include <optional>

namespace zmtr::mp4 {

// True when the file starts like an ISO BMFF file (ftyp …) but has no usable moov.
bool LacksIndex(const std::filesystem::path& input);

// A healthy file of the same kind (brand and codecs) as input, if any, in the folder of
// `original` (the file input was copied from; empty when input is the original): among the
// nearest few recordings there (ReferenceCandidates), never input, original or `output`, each
// read for a bounded time. Throws RepairStopped on a stop.
std::optional<std::filesystem::path> FindReference(const std::filesystem::path& input, const std::filesystem::path& original = {},
                                                   const std::filesystem::path& output = {},
                                                   const RepairContext& context = {});

// Writes the complete file into `output`; throws Unrecoverable (with the reason), RepairIoError or RepairStopped.
RepairReport RebuildIndex(const std::filesystem::path& input, const std::filesystem::path& reference,
                          TempOutput& output, const RepairContext& context);

}  // namespace zmtr::mp4
