#include "PictureOrder.h"

#include <algorithm>
#include <numeric>

namespace zmtr::mp4 {
namespace {

// Pictures the last sequence may miss at its end (cut off) and still be placed by its counts.
constexpr std::int64_t kMissingAtEnd = 16;

}  // namespace

PictureOrder PictureOrderCounter::next(const NalFacts& firstSlice, bool restart) {
    const bool reset = restart || !started_ || firstSlice.resetsOrder;
    if (reset) {
        if (started_) ++sequence_;
        started_ = true;
        previousMsb_ = 0;
        previousLsb_ = 0;
        decodingCount_ = 0;
    }
    if (!firstSlice.hasOrderLsb) return {sequence_, decodingCount_++};
    const std::int64_t max = firstSlice.maxOrderLsb;
    const std::int64_t lsb = firstSlice.orderLsb;
    const std::int64_t previousLsb = previousLsb_;
    std::int64_t msb = previousMsb_;
    if (reset) {
        msb = 0;
    } else if (lsb < previousLsb && previousLsb - lsb >= max / 2) {
        msb += max;
    } else if (lsb > previousLsb && lsb - previousLsb > max / 2) {
        msb -= max;
    }
    if (firstSlice.anchorsOrder) {
        previousMsb_ = msb;
        previousLsb_ = firstSlice.orderLsb;
    }
    return {sequence_, msb + lsb};
}

std::vector<std::int64_t> presentationSlots(const std::vector<PictureOrder>& decodingOrder,
                                            const std::vector<std::int64_t>& slots) {
    std::vector<std::int64_t> places(decodingOrder.size());
    std::vector<std::size_t> run;
    std::int64_t learntStep = 0;
    for (std::size_t start = 0; start < decodingOrder.size();) {
        std::size_t end = start;
        while (end < decodingOrder.size() && decodingOrder[end].sequence == decodingOrder[start].sequence) ++end;
        run.resize(end - start);
        std::iota(run.begin(), run.end(), start);
        std::stable_sort(run.begin(), run.end(),
                         [&](std::size_t a, std::size_t b) { return decodingOrder[a].count < decodingOrder[b].count; });
        // Counts step evenly from picture to picture; where pictures are missing (cut off at the
        // end), the gaps in the counts keep the others in their places.
        std::int64_t step = 0;
        for (std::size_t i = 1; i < run.size(); ++i) {
            const std::int64_t difference = decodingOrder[run[i]].count - decodingOrder[run[i - 1]].count;
            if (difference > 0 && (step == 0 || difference < step)) step = difference;
        }
        // A sequence cut off after a few pictures may hold none a step apart: the stream's own
        // step, seen in the sequences before it, places them.
        if (learntStep > 0 && (step == 0 || (step > learntStep && step % learntStep == 0))) step = learntStep;
        if (step > 0 && (learntStep == 0 || step < learntStep)) learntStep = step;
        const std::int64_t first = decodingOrder[run.front()].count;
        const std::int64_t span = step == 0 ? 1 : (decodingOrder[run.back()].count - first) / step + 1;
        const std::int64_t room = end < decodingOrder.size() ? slots[end] - slots[start]
                                                             : static_cast<std::int64_t>(run.size()) + kMissingAtEnd;
        const bool byCount = step > 0 && span <= room;
        for (std::size_t rank = 0; rank < run.size(); ++rank) {
            const std::int64_t offset = byCount ? (decodingOrder[run[rank]].count - first) / step
                                                : static_cast<std::int64_t>(rank);
            places[run[rank]] = slots[start] + offset;
        }
        start = end;
    }
    return places;
}

}  // namespace zmtr::mp4
