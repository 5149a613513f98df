#pragma once
// H.264 NAL units (ITU-T H.264 7.3): the parts of the sequence and picture parameter sets and of
// the slice header that tell picture boundaries, keys and picture order.
#include "NalSyntax.h"

#include <map>

namespace zmtr::mp4 {

class H264Syntax final : public NalSyntax {
public:
    NalFacts inspect(std::span<const std::uint8_t> head, std::size_t nalSize) const override;
    bool learnParameterSet(std::span<const std::uint8_t> nal) override;

private:
    struct Sequence {
        bool separateColourPlanes = false;
        int frameNumBits = 0;
        int orderType = 0;
        int orderLsbBits = 0;
        bool framesOnly = true;
        std::uint32_t macroblocks = 0;  // in a frame
    };
    struct Picture {
        std::uint32_t sequenceId = 0;
    };
    bool learnSequence(std::span<const std::uint8_t> payload);
    bool learnPicture(std::span<const std::uint8_t> payload);
    NalFacts inspectSlice(std::span<const std::uint8_t> payload, int type, int referenceIdc) const;

    std::map<std::uint32_t, Sequence> sequences_;
    std::map<std::uint32_t, Picture> pictures_;
};

}  // namespace zmtr::mp4
