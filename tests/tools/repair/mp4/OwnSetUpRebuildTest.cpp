// MP4/MOV recordings rebuilt without a healthy sibling, and the parts of the rebuild they lean on.
#include "PictureOrder.h"

#include <gtest/gtest.h>

namespace {

// A sequence cut off after its key picture and the next one in decoding order (shown three
// pictures later, its B-pictures lost) keeps their places: the step of the counts is the
// stream's, seen in the sequence before it.
TEST(PictureOrder, ASequenceCutShortKeepsThePlacesOfItsPictures) {
    using zmtr::mp4::PictureOrder;
    const std::vector<PictureOrder> order{{0, 0}, {0, 8}, {0, 4}, {0, 2}, {0, 6}, {1, 0}, {1, 8}};
    const std::vector<std::int64_t> slots{0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(zmtr::mp4::presentationSlots(order, slots), (std::vector<std::int64_t>{0, 4, 2, 1, 3, 5, 9}));
}

}  // namespace
