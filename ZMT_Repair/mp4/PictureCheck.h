#pragma once
// Whether the pictures found in the media data really are of the reference's set-up: a reference
// from the same camera with another picture size or profile has NAL units of the same shape, and
// only decoding tells them apart.
#include "InputFile.h"
#include "ReferenceRecording.h"
#include "SampleIndex.h"

namespace zmtr::mp4 {

constexpr std::size_t kFirstPicturesChecked = 8;

// True when the first pictures of `index` (at most `count`) decode with the reference's video
// set-up without a single error.
bool firstPicturesDecode(InputFile& input, const SampleIndex& index, const ReferenceRecording& reference,
                         std::size_t count = kFirstPicturesChecked);

}  // namespace zmtr::mp4
