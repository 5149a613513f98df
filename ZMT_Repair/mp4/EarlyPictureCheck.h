#pragma once
// The check that the first pictures decode with the reference, run on a thread of its own as soon
// as the scan has found them, so that it costs the rebuild no time after the scan.
#include "InputFile.h"
#include "ReferenceRecording.h"
#include "SampleIndex.h"

#include <future>

namespace zmtr::mp4 {

class EarlyPictureCheck {
public:
    EarlyPictureCheck(InputFile& input, const ReferenceRecording& reference);
    ~EarlyPictureCheck();
    EarlyPictureCheck(const EarlyPictureCheck&) = delete;
    EarlyPictureCheck& operator=(const EarlyPictureCheck&) = delete;

    // Starts the check once `index`, found so far, holds the pictures it looks at.
    void offer(const SampleIndex& index);
    // firstPicturesDecode for the whole `index`: the early answer, where it looked at the same pictures.
    bool firstPicturesDecode(const SampleIndex& index);

private:
    InputFile& input_;
    const ReferenceRecording& reference_;
    SampleIndex checked_;  // the pictures the early check looks at
    std::future<bool> answer_;
};

}  // namespace zmtr::mp4
