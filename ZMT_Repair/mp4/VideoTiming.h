#pragma once
// When each picture of the rebuilt file is decoded. Where pictures and sound interleave, the
// sound written around each run of pictures tells its time: a recording whose frame rate
// changes (a phone in dim light) is timed stretch by stretch, each at a rate that keeps every
// run within the time the sound around it allows. A recording that keeps the reference's rate
// throughout, or another one constant rate (a camera's 25 and 50 pictures a second look alike
// in every other way), gets that one rate exactly.
#include "ReferenceRecording.h"
#include "SampleIndex.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zmtr::mp4 {

// Pictures are shown at the time of their place in presentation order and decoded at the time
// of their place in decoding order less `delay` places (the most any picture is shown before its
// place in decoding order), so that none is shown before it is decoded.
class PictureClock {
public:
    // The time of the place `slot` on the pictures' time line (places as the scan numbers them,
    // 0 for the first), in the reference's video time base, from 0.
    std::int64_t at(std::int64_t slot) const;
    // The decoding time of the picture in the place `slot` in decoding order.
    std::int64_t decodedAt(std::int64_t slot) const;
    // Where the sound goes on after the damage the scan went on from at `slot` (that of its
    // AudioSample::resumesAtSlot).
    std::int64_t soundResumesAt(std::int64_t slot) const;
    // The rates of its stretches in order, pictures a second (one where they follow one rate).
    std::vector<double> rates(AVRational timeBase) const;

    struct Stretch {
        std::int64_t slot = 0;  // its first place
        double start = 0.0;     // time of that place
        double duration = 0.0;  // of one place; times in the video time base
    };
    // Places past damage where the sound goes on at another time than the picture there.
    PictureClock(std::vector<Stretch> stretches, std::int64_t delay,
                 std::vector<std::pair<std::int64_t, double>> soundResumes);

private:
    std::vector<Stretch> stretches_;  // rising places; the first starts at place 0
    std::int64_t delay_ = 0;
    std::vector<std::pair<std::int64_t, double>> soundResumes_;  // place the scan went on from, time
};

PictureClock timePictures(const SampleIndex& index, const ReferenceRecording& reference, std::int64_t delay);

}  // namespace zmtr::mp4
