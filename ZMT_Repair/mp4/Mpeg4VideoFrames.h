#pragma once
// MPEG-4 video (visual object) pictures: the headers that may lead into a picture (visual object
// sequence, visual object, video object layer, group of VOPs, user data) and the VOP itself, each
// behind a byte-aligned start code 00 00 01; a picture runs up to the next start code of that kind.
#include "PictureSyntax.h"

#include <span>

namespace zmtr::mp4 {

class Mpeg4VideoFrames final : public PictureSyntax {
public:
    // `configuration`: the decoder configuration (the headers up to the video object layer).
    // Throws nothing; without a readable layer header the VOP's marker bits go unchecked.
    explicit Mpeg4VideoFrames(std::span<const std::uint8_t> configuration);

    std::optional<PictureHead> pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const override;
    std::uint64_t nextStart(InputFile& file, std::uint64_t picture, std::uint64_t end) const override;

    // True when the layer may hold B-VOPs (its low_delay flag is clear), whose order of display
    // is not their order in the data.
    bool mayReorder() const { return mayReorder_; }

    enum class VopType { Intra, Predicted, Bidirectional, Sprite };
    // The type of the VOP that the picture at `offset` holds, if it is one.
    std::optional<VopType> vopTypeAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const;

private:
    // The offset of the VOP start code of the picture at `offset`, after the headers before it.
    std::optional<std::uint64_t> vopAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const;

    int timeIncrementBits_ = 0;  // 0: unknown
    bool mayReorder_ = false;
};

}  // namespace zmtr::mp4
