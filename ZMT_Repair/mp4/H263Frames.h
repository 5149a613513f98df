#pragma once
// H.263 pictures: a byte-aligned picture start code (22 bits: sixteen zeros, then 1 00000), the
// temporal reference and the picture type with its source format; a picture runs up to the next
// picture start code.
#include "PictureSyntax.h"

namespace zmtr::mp4 {

class H263Frames final : public PictureSyntax {
public:
    // Pictures of another standard source format than `width` × `height` are not this stream's.
    H263Frames(int width, int height) : width_(width), height_(height) {}

    std::optional<PictureHead> pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const override;
    std::uint64_t nextStart(InputFile& file, std::uint64_t picture, std::uint64_t end) const override;

private:
    int width_;
    int height_;
};

}  // namespace zmtr::mp4
