#pragma once
// How long each picture lasts in the rebuilt file. The reference tells, unless the sound found
// with the pictures tells otherwise: a reference recorded at another frame rate (a camera's 25
// and 50 pictures a second look alike in every other way) would play the pictures too fast or
// too slow and drift away from their sound.
#include "ReferenceRecording.h"
#include "SampleIndex.h"

#include <cstdint>

namespace zmtr::mp4 {

// The duration of one picture, in the reference's video time base.
std::int64_t pictureDuration(const SampleIndex& index, const ReferenceRecording& reference);

}  // namespace zmtr::mp4
