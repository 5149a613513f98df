#pragma once
// ProRes frames: a 32-bit size, the tag `icpf`, then the frame header with the picture size.
#include "PictureSyntax.h"

namespace zmtr::mp4 {

class ProResFrames final : public PictureSyntax {
public:
    ProResFrames(int width, int height) : width_(width), height_(height) {}

    // Every ProRes frame is a key frame.
    std::optional<PictureHead> pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const override;

private:
    int width_;
    int height_;
};

}  // namespace zmtr::mp4
