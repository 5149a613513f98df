#pragma once
// Writes the rebuilt file with libavformat's MP4/QuickTime muxer: the reference's codec set-up,
// the samples copied from the damaged file in their order there, decoding and presentation
// times from the frame duration and the picture order, sound times from its sample counts, so
// that sound and pictures keep the relation they had in the reference.
#include "RepairTypes.h"
#include "TempOutput.h"
#include "InputFile.h"
#include "ReferenceRecording.h"
#include "SampleIndex.h"

#include <filesystem>
#include <functional>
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
};

// Writes `output`; throws RepairIoError when it cannot be written, RepairStopped on a stop.
// `progress` gets the share done, 0..1.
WrittenFile writeRebuiltFile(InputFile& input, const SampleIndex& index, const ReferenceRecording& reference,
                             const OutputKind& kind, TempOutput& output,
                             const RepairContext& context, const std::function<void(double)>& progress);

}  // namespace zmtr::mp4
