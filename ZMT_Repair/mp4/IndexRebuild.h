#pragma once
// Rebuilding the index of an MP4/MOV/M4V/3GP/3G2 recording whose movie box (moov) was never
// written or was cut off, from its media data and a healthy recording of the same device.
#include "MendedMeasure.h"
#include "RepairTypes.h"
#include "TempOutput.h"

#include <filesystem>
#include <optional>

namespace zmtr::mp4 {

// True when the file starts like an ISO BMFF file (ftyp …), or is media data carved off a card
// (an mdat box, or samples straight away), but has no usable moov.
bool LacksIndex(const std::filesystem::path& input);

// True when the file has a movie box with H.264/HEVC video whose sample tables do not fit its
// media data (zeroed or random tables, counts that disagree, data moved by bytes pushed in).
bool OwnIndexDoesNotFit(const std::filesystem::path& input);

// A healthy file of the same kind (brand and codecs) as input, if any, in the folder of
// `original` (the file input was copied from; empty when input is the original): among the
// nearest few recordings there (ReferenceCandidates), never input, original or `output`, each
// read for a bounded time. Throws RepairStopped on a stop.
std::optional<std::filesystem::path> FindReference(const std::filesystem::path& input, const std::filesystem::path& original = {},
                                                   const std::filesystem::path& output = {},
                                                   const RepairContext& context = {});

// Media data carved off a card without its box header that starts with sound (or with a picture
// of fewer units than LacksIndex looks for) shows nothing of what it is: only a recording of the
// same camera that reads its start tells. That recording, `reference` when it does, else one
// found beside `original` as FindReference finds them; none for any other file.
std::optional<std::filesystem::path> CarvedDataReference(const std::filesystem::path& input,
                                                         const std::optional<std::filesystem::path>& reference,
                                                         const std::filesystem::path& original,
                                                         const std::filesystem::path& output, const RepairContext& context);

// A rebuilt file's report, with its packets as the muxer took them: what the check before
// "mended" measures, without reading the file again.
struct Rebuilt {
    RepairReport report;
    PacketTally written;
};

// Writes the complete file into `output`; throws Unrecoverable (with the reason), RepairIoError or RepairStopped.
// With the file's own sample descriptions as the model, where its index does not fit its data.
Rebuilt RebuildFromOwnIndex(const std::filesystem::path& input, TempOutput& output, const RepairContext& context);
// With the parameter sets the pictures carry in their data as the model: none when they carry
// none, or when the sound between them is of a kind only a reference could describe.
std::optional<Rebuilt> RebuildFromInbandSetUp(const std::filesystem::path& input, TempOutput& output,
                                              const RepairContext& context);
// Why a recording without index cannot be rebuilt when no reference was given or found: no_index
// where its media data shows pictures a healthy recording of the same camera would let be found,
// else unsupported_codec, naming the codec its data shows.
Unrecoverable RefusalWithoutReference(const std::filesystem::path& input);
Rebuilt RebuildIndex(const std::filesystem::path& input, const std::filesystem::path& reference,
                     TempOutput& output, const RepairContext& context);
// The same for media data CarvedDataReference found `reference` for.
Rebuilt RebuildCarvedData(const std::filesystem::path& input, const std::filesystem::path& reference,
                          TempOutput& output, const RepairContext& context);

}  // namespace zmtr::mp4
