#pragma once
// Pictures of codecs without NAL units, read by their own syntax. Where the syntax gives no
// length (MPEG-4 video, H.263), a picture runs up to the next start code unless sound lies
// between: decoding tells where the picture really ends, the sound's own syntax where it begins.
// Pictures that carry a clock (MPEG-4 video) are put in the order they are shown by it.
#include "PictureReader.h"
#include "PictureSyntax.h"
#include "StrictDecoder.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zmtr::mp4 {

class FramedPictures final : public PictureReader {
public:
    // Pictures in [0, dataEnd) of `file`, none longer than `largest`; `soundFits(from, to)` tells
    // whether sound can fill [from, to), as far as its syntax lets that be known: `soundHasSyntax`
    // when it has one that tells sound from other bytes (AAC, AC-3), not PCM's.
    FramedPictures(InputFile& file, std::unique_ptr<PictureSyntax> syntax, const AVCodecParameters& video,
                   std::uint64_t dataEnd, std::uint64_t largest,
                   std::function<bool(std::uint64_t, std::uint64_t)> soundFits, bool soundHasSyntax);

    std::optional<AccessUnit> at(std::uint64_t offset, bool learn) override;
    bool startsAt(std::uint64_t offset) override;

private:
    struct Found {
        PictureHead head;
        std::uint64_t size = 0;
        bool whole = true;
    };
    std::optional<Found> find(std::uint64_t offset);
    // Where the picture at `offset` ends when the next start code is at `next` and all the bytes
    // up to it decode to `whole`.
    std::uint64_t endBefore(std::uint64_t offset, std::uint64_t next, const PictureHead& head, std::uint64_t whole);
    // The pictures [offset, offset + size) decodes to, if it does (see SampleDecodeTrial).
    std::optional<std::uint64_t> picturesOf(std::uint64_t offset, std::uint64_t size, const PictureHead& head);
    // What the scan needs to know of a picture, its place in presentation order included.
    NalFacts factsOf(const PictureHead& head) const;
    // When the picture is shown, in ticks of its clock, with the seconds counted so far.
    std::int64_t shownAt(const PictureClock& clock) const;
    void learn(std::uint64_t offset, const Found& found);

    InputFile& file_;
    std::unique_ptr<PictureSyntax> syntax_;
    SampleDecodeTrial trial_;
    std::uint64_t dataEnd_;
    std::uint64_t largest_;
    std::function<bool(std::uint64_t, std::uint64_t)> soundFits_;
    bool soundHasSyntax_;
    // The scan asks about the same offsets again and again; finding an end costs decoding.
    std::array<std::pair<std::uint64_t, std::optional<Found>>, 8> answers_{};
    std::size_t nextAnswer_ = 0;

    // Of the pictures taken so far, in decoding order:
    std::vector<SampleExtent> anchors_;  // the last two anchor pictures, which a B-VOP refers to
    std::int64_t seconds_ = 0;           // the clock's seconds at the last anchor
    std::int64_t secondsBefore_ = 0;     // and at the anchor before it, which B-VOPs count from
    std::int64_t lastKeyShownAt_ = INT64_MIN;
};

}  // namespace zmtr::mp4
