#pragma once
// Bytes pushed into the media data move every sample after them by as many; the tables still
// hold each sample's size and chunk, only the chunk offsets after that point are off. Walked in
// file order, each chunk is looked for where the shift so far puts it and, when it is not there,
// a little further on; its samples then lie one after the other as their sizes say. So every
// sample is kept, at the time its tables give it.
#include "RepairTypes.h"
#include "InputFile.h"
#include "OwnIndexReference.h"
#include "SampleIndex.h"

#include <optional>

namespace zmtr::mp4 {

// The samples of the model's pictures and sound where every chunk was found again, at most a
// search distance further on than the one before; none when the tables cannot be realigned so
// (offsets zeroed or random, sizes that do not fit, a chunk lost): the scan of the data then
// finds the samples. Throws RepairStopped.
std::optional<SampleIndex> realignedSamples(InputFile& file, const OwnIndexReference& model,
                                            const RepairContext& context);

}  // namespace zmtr::mp4
