#pragma once
// libavformat's interrupt callback while a file is read for a while only: it ends the reading on
// a stop, or once the time given to it has passed, whichever comes first.
#include "RepairTypes.h"
#include "Ffmpeg.h"

#include <chrono>

namespace zmtr::mp4 {

class ReadDeadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReadDeadline(const RepairContext& context) : context_(context) {}  // no time limit
    ReadDeadline(const RepairContext& context, Clock::duration allowed) : context_(context), until_(Clock::now() + allowed) {}

    // For the AVFormatContext; valid while this object lives.
    AVIOInterruptCB callback() const { return {&ReadDeadline::check, const_cast<ReadDeadline*>(this)}; }

private:
    static int check(void* opaque) {
        const auto& self = *static_cast<const ReadDeadline*>(opaque);
        return self.context_.stopRequested() || Clock::now() > self.until_ ? 1 : 0;
    }

    const RepairContext& context_;
    Clock::time_point until_ = Clock::time_point::max();
};

}  // namespace zmtr::mp4
