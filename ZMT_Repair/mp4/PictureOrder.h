#pragma once
// Presentation order of the pictures: the picture order count each one carries (derived as both
// standards do in 8.2.1 from the lsb in its slice header), and from those counts each picture's
// place on the time line.
#include "NalSyntax.h"

#include <cstdint>
#include <vector>

namespace zmtr::mp4 {

struct PictureOrder {
    std::uint32_t sequence = 0;  // counts restart with each coded video sequence
    std::int64_t count = 0;      // order within the sequence
};

class PictureOrderCounter {
public:
    // The order of the next picture in decoding order, from its first slice. `restart` starts a
    // new sequence whatever the picture says (the first picture, or the first after damage).
    PictureOrder next(const NalFacts& firstSlice, bool restart);

private:
    bool started_ = false;
    std::uint32_t sequence_ = 0;
    std::int64_t previousMsb_ = 0;
    std::uint32_t previousLsb_ = 0;
    std::int64_t decodingCount_ = 0;
};

// For pictures in decoding order with their places in it (`slots`, rising, gaps allowed), each
// one's place in presentation order: a sequence is shown from the place of its first picture on.
std::vector<std::int64_t> presentationSlots(const std::vector<PictureOrder>& decodingOrder,
                                            const std::vector<std::int64_t>& slots);

}  // namespace zmtr::mp4
