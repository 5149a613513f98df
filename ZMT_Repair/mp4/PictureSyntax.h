#pragma once
// The picture syntax of codecs whose samples are pictures in their own right, not runs of
// length-prefixed NAL units: ProRes and Motion JPEG frames say where they end; MPEG-4 video and
// H.263 pictures run up to the next start code, or up to other data that follows them.
#include "Ffmpeg.h"
#include "InputFile.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zmtr::mp4 {

struct PictureHead {
    bool key = false;         // decoding can start here
    std::uint64_t size = 0;   // from the picture's own syntax; 0: it ends where the next thing starts
    bool cut = false;         // the data ends inside it (size: what is there)
};

class PictureSyntax {
public:
    virtual ~PictureSyntax() = default;

    // The picture that starts at `offset`, if one of the reference's set-up does; the data ends at `end`.
    virtual std::optional<PictureHead> pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const = 0;

    // For pictures without a length: where the first start code after the picture at `picture`
    // stands that can begin the next one, or `end` when none does before it.
    virtual std::uint64_t nextStart(InputFile& file, std::uint64_t picture, std::uint64_t end) const {
        (void)file;
        (void)picture;
        return end;
    }
};

// The syntax of the reference's video codec, if it is one of these; pictures longer than
// `largest` bytes are not taken for one.
std::unique_ptr<PictureSyntax> makePictureSyntax(const AVCodecParameters& video, std::uint64_t largest);

}  // namespace zmtr::mp4
