#pragma once
// Pictures of codecs without NAL units, read by their own syntax. Where the syntax gives no
// length (MPEG-4 video, H.263), a picture runs up to the next start code unless sound lies
// between: decoding tells where the picture really ends, the sound's own syntax where it begins.
#include "PictureReader.h"
#include "PictureSyntax.h"
#include "StrictDecoder.h"

#include <array>
#include <functional>
#include <memory>

namespace zmtr::mp4 {

class FramedPictures final : public PictureReader {
public:
    // Pictures in [0, dataEnd) of `file`, none longer than `largest`; `soundFits(from, to)` tells
    // whether sound can fill [from, to) (as far as its syntax lets that be known).
    FramedPictures(InputFile& file, std::unique_ptr<PictureSyntax> syntax, const AVCodecParameters& video,
                   std::uint64_t dataEnd, std::uint64_t largest,
                   std::function<bool(std::uint64_t, std::uint64_t)> soundFits);

    std::optional<AccessUnit> at(std::uint64_t offset, bool learn) override;
    bool startsAt(std::uint64_t offset) override;

private:
    std::optional<AccessUnit> find(std::uint64_t offset);
    // Where the picture at `offset` ends when the next start code is at `next`.
    std::optional<std::uint64_t> endBefore(std::uint64_t offset, std::uint64_t next);

    InputFile& file_;
    std::unique_ptr<PictureSyntax> syntax_;
    SampleDecodeTrial trial_;
    std::uint64_t dataEnd_;
    std::uint64_t largest_;
    std::function<bool(std::uint64_t, std::uint64_t)> soundFits_;
    // The scan asks about the same offsets again and again; finding an end costs decoding.
    std::array<std::pair<std::uint64_t, std::optional<AccessUnit>>, 8> answers_{};
    std::size_t nextAnswer_ = 0;
};

}  // namespace zmtr::mp4
