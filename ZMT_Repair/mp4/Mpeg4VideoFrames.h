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
    // Without a readable layer header the VOP's marker bits go unchecked and its clock unread.
    explicit Mpeg4VideoFrames(std::span<const std::uint8_t> configuration);

    std::optional<PictureHead> pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const override;
    std::uint64_t nextStart(InputFile& file, std::uint64_t picture, std::uint64_t end) const override;

private:
    struct Vop {
        std::uint64_t offset = 0;                  // of its start code
        std::optional<std::int64_t> groupSeconds;  // from a group-of-VOPs header before it
    };
    // The VOP of the picture at `offset`, after the headers before it.
    std::optional<Vop> vopAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const;

    int timeIncrementBits_ = 0;  // 0: unknown
    std::uint32_t ticksPerSecond_ = 0;
};

}  // namespace zmtr::mp4
