#pragma once
// Writes the rebuilt file with libavformat's MP4/QuickTime muxer: the reference's codec set-up,
// the samples copied from the damaged file in their order there, decoding and presentation
// times from the frame duration and the picture order, sound times from its sample counts, so
// that sound and pictures keep the relation they had in the reference.
#include "MendedMeasure.h"
#include "RepairTypes.h"
#include "TempOutput.h"
#include "InputFile.h"
#include "ReferenceRecording.h"
#include "SampleIndex.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zmtr::mp4 {

struct OutputKind {
    std::string muxer;  // libavformat's name: mp4, mov, 3gp, 3g2, ipod
    std::string brand;  // major brand to write; empty: the muxer's own
};

// The muxer that writes files of the kind `majorBrand` names.
OutputKind outputKindFor(const std::string& majorBrand);

struct WrittenFile {
    std::vector<StreamSummary> streams;
    double duration = 0.0;       // seconds
    std::vector<double> pictureRates;  // pictures a second, of each stretch in turn
    bool rateFromSound = false;        // the sound, not the reference, told the rate
    bool timecode = false;             // a timecode track was written
    bool data = false;                 // the timed-data track was written
    PacketTally packets;               // as the muxer took them, real bytes for the key pictures
};

// Which of the samples found the rebuilt file carries besides the pictures: the sound where its
// tracks can be told apart, the timed data where the muxer can describe it.
struct WrittenTracks {
    bool sound = false;
    bool data = false;
};
WrittenTracks writtenTracks(const ReferenceRecording& reference, const OutputKind& kind);

// True when the muxer puts the samples of every written track into the file as they stand and
// describes them without looking at them: they can be copied there by other means.
bool samplesKeptAsTheyStand(const ReferenceRecording& reference, const WrittenTracks& tracks);

// Room for the index of a file of `samples` samples: more than the muxer writes for them.
std::uint64_t indexRoomFor(const ReferenceRecording& reference, std::uint64_t samples);

// The written samples, already in the output: packed in their order in the input, [start, end).
struct CopiedSamples {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// Writes `output`, the index at its front; throws RepairIoError when it cannot be written,
// RepairStopped on a stop. With `copied`, only the index and the boxes around the samples are
// written, beside the copy of the samples that may still go on (where the muxer would lay the
// samples out otherwise, `dropCopy` ends the copy and the whole file is written anew).
// `progress` gets the share done, 0..1.
WrittenFile writeRebuiltFile(InputFile& input, const SampleIndex& index, const ReferenceRecording& reference,
                             const OutputKind& kind, TempOutput& output,
                             const RepairContext& context, const std::function<void(double)>& progress,
                             const std::optional<CopiedSamples>& copied = std::nullopt,
                             const std::function<void()>& dropCopy = {});

}  // namespace zmtr::mp4
