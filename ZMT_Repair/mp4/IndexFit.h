#pragma once
// Whether a file's own index still describes its media data: the tables agree on how many
// samples there are, and the samples they place are what the descriptions say (SamplePictures),
// inside the file. An
// index whose chunk offsets were zeroed, whose sizes are random, or whose data had bytes pushed
// in (so that everything after them moved) does not; one whose data was only damaged in a
// stretch, or cut short, still does, and the remux mends that.
#include "InputFile.h"
#include "OwnIndexReference.h"

#include <optional>

namespace zmtr::mp4 {

bool indexFitsData(InputFile& file, const OwnIndexReference& model, const MovieBox& movie);

}  // namespace zmtr::mp4
