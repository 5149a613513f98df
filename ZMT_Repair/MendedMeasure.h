#pragma once
#include "ReaderIo.h"
#include "RepairTypes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zmtr {

// What a written file holds, read from its packets: the tracks, where its pictures and its sound
// end, the picture rate its time stamps give, and whether pictures decode at its start, middle and end.
struct MendedMeasure {
    std::map<std::string, int> tracks;  // by type, as RecordingShape counts them
    std::optional<double> picturesEnd;  // seconds, of the first picture track
    std::vector<double> soundEnds;      // seconds, one per sound track with packets
    double pictureRate = 0;             // from the commonest step between pictures; 0 with fewer than two
    std::vector<double> undecodedAt;    // seconds of the key pictures tried that gave no picture
    int decodeTries = 0;                // key pictures tried (0 without a decoder for the codec)
};

// Reads every packet of `file` once, then decodes its first key picture, the first one in its
// second half and its last. Throws RepairStopped on a stop.
MendedMeasure Measure(const ReadOnlyDemuxer& file, const RepairContext& context);

}  // namespace zmtr
