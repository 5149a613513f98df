#pragma once
// The times a damaged file's own tables give its pictures (stts, ctts, stss and the edits), kept
// for the pictures the rebuild found in the data: each picture is found again among the table's
// samples by its size (the tables' sizes fit where only the offsets were lost), or by its place
// where the scan found as many pictures as the tables count. A variable frame rate and the
// B-pictures' order then come out as the recording had them.
#include "SampleIndex.h"
#include "SampleTables.h"

#include <cstddef>

namespace zmtr::mp4 {

struct OwnTimes {
    bool kept = false;          // every picture has its times from the tables
    std::size_t pictures = 0;
    std::size_t pastTable = 0;  // of those, pictures the time table does not reach: at its usual step
    bool syncSamples = false;   // the key pictures are the ones stss names
};

// Fills `index.tableTimes` (and the key flags from stss) when the times of `tables` are
// consistent and every picture of `index` is found among its samples; else leaves it alone.
// `ordered`: the pictures' own order (NAL units' picture order counts) must agree with the
// tables'; other codecs' pictures carry none the rebuild reads.
OwnTimes keepOwnTimes(SampleIndex& index, const TrackTables& tables, bool ordered);

// Gives the sound samples of `index` (its first track's) the durations `tables` give them (AAC's
// shorter last frame), where each is found again among the table's samples by its size, in
// order; false, and nothing changed, where one is not.
bool keepOwnSoundDurations(SampleIndex& index, const TrackTables& tables);

}  // namespace zmtr::mp4
