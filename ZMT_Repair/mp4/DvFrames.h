#pragma once
// DV frames: DIF blocks of 80 bytes, a frame's first the header section, the next a subcode
// block; the header and the video auxiliary data tell the system (lines, rate, sampling), whose
// frames all have one length.
#include "PictureSyntax.h"

#include <span>

namespace zmtr::mp4 {

class DvFrames final : public PictureSyntax {
public:
    DvFrames(int width, int height) : width_(width), height_(height) {}

    // True when `bytes` begin like a DV frame: its header and subcode blocks (83 bytes are read).
    static bool startsFrame(std::span<const std::uint8_t> bytes);

    // Every DV frame is a key frame.
    std::optional<PictureHead> pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const override;

private:
    int width_;
    int height_;
};

}  // namespace zmtr::mp4
