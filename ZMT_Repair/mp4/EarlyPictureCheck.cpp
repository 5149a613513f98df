#include "EarlyPictureCheck.h"

#include "PictureCheck.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

bool samePicture(const VideoSample& a, const VideoSample& b) { return a.offset == b.offset && a.size == b.size && a.key == b.key; }

}  // namespace

EarlyPictureCheck::EarlyPictureCheck(InputFile& input, const ReferenceRecording& reference)
    : input_(input), reference_(reference) {}

EarlyPictureCheck::~EarlyPictureCheck() {
    if (answer_.valid()) answer_.wait();
}

void EarlyPictureCheck::offer(const SampleIndex& index) {
    if (answer_.valid() || index.video.size() < kFirstPicturesChecked) return;
    checked_.video.assign(index.video.begin(), index.video.begin() + static_cast<std::ptrdiff_t>(kFirstPicturesChecked));
    // Reading at an offset, unlike a view, may go on beside the scan.
    answer_ = std::async(std::launch::async, [this] { return mp4::firstPicturesDecode(input_, checked_, reference_); });
}

bool EarlyPictureCheck::firstPicturesDecode(const SampleIndex& index) {
    if (answer_.valid()) {
        const bool early = answer_.get();
        // The scan may still have dropped one of them (a picture that damage followed).
        const auto looked = index.video.begin() + static_cast<std::ptrdiff_t>(std::min(index.video.size(), kFirstPicturesChecked));
        if (std::equal(checked_.video.begin(), checked_.video.end(), index.video.begin(), looked, samePicture)) return early;
    }
    return mp4::firstPicturesDecode(input_, index, reference_);
}

}  // namespace zmtr::mp4
