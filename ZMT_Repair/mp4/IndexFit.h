#pragma once
// Whether a file's own index still describes its media data: the tables agree on how many
// samples there are, and the samples they place are what the descriptions say (pictures the NAL
// units their sizes hold, AAC frames that decode as one frame each, chunks inside the file). An
// index whose chunk offsets were zeroed, whose sizes are random, or whose data had bytes pushed
// in (so that everything after them moved) does not; one whose data was only damaged in a
// stretch, or cut short, still does, and the remux mends that.
#include "InputFile.h"
#include "OwnIndexReference.h"

#include <optional>

namespace zmtr::mp4 {

bool indexFitsData(InputFile& file, const OwnIndexReference& model, const MovieBox& movie);

// The facts of the first slice when the sample at `place` is length-prefixed NAL units of this
// stream that fill it exactly (and no larger than `largest`); none otherwise.
std::optional<NalFacts> pictureAt(InputFile& file, const NalSyntax& syntax, int nalLengthSize, std::uint32_t largest,
                                  const SamplePlace& place);

}  // namespace zmtr::mp4
