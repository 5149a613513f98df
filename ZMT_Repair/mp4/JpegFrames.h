#pragma once
// Motion JPEG pictures: one JPEG image each (one per field when interlaced), from its
// start-of-image marker through its marker segments and entropy-coded data to its end-of-image
// marker.
#include "PictureSyntax.h"

namespace zmtr::mp4 {

class JpegFrames final : public PictureSyntax {
public:
    // Images other than `width` × `height`, or longer than `largest` bytes, are not this stream's.
    JpegFrames(int width, int height, std::uint64_t largest) : width_(width), height_(height), largest_(largest) {}

    // Every JPEG image is a key frame.
    std::optional<PictureHead> pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const override;

private:
    struct Image {
        std::uint64_t size = 0;
        bool cut = false;
        bool field = false;  // half the picture's height: one field of an interlaced picture
    };
    std::optional<Image> imageAt(InputFile& file, std::uint64_t offset, std::uint64_t limit, std::uint64_t end) const;

    int width_;
    int height_;
    std::uint64_t largest_;
};

}  // namespace zmtr::mp4
