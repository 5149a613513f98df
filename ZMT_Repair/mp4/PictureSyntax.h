#pragma once
// The picture syntax of codecs whose samples are pictures in their own right, not runs of
// length-prefixed NAL units: ProRes, Motion JPEG and DV frames say where they end; MPEG-4 video and
// H.263 pictures run up to the next start code, or up to other data that follows them.
#include "Ffmpeg.h"
#include "InputFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace zmtr::mp4 {

// The video codecs the index is rebuilt for, for the reasons that name them.
inline constexpr std::string_view kVideoCodecsRebuilt = "H.264, HEVC, ProRes, Motion JPEG, DV, MPEG-4 video and H.263";

// When a picture is shown, for codecs whose pictures carry it (MPEG-4 video): whole seconds
// counted on from the anchor picture before it, and ticks within the second.
struct PictureClock {
    std::optional<std::int64_t> groupSeconds;  // a group-of-VOPs header before it sets the seconds
    int secondsAhead = 0;
    std::uint32_t tick = 0;
    std::uint32_t ticksPerSecond = 1;
    bool anchor = true;  // I or P: later pictures count from it; B: shown between two anchors
};

struct PictureHead {
    bool key = false;         // decoding can start here
    std::uint64_t size = 0;   // from the picture's own syntax; 0: it ends where the next thing starts
    bool cut = false;         // the data ends inside it (size: what is there)
    // False when decoding it needs the anchor pictures before it in the data (B-VOPs): on its own
    // a decoder skips it, whatever its length.
    bool standsAlone = true;
    std::optional<PictureClock> clock;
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
