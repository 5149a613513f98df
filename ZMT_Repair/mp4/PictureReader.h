#pragma once
// Finds the pictures of the video stream in the media data, whatever the codec's syntax:
// length-prefixed NAL units (H.264, HEVC), or pictures framed by their own syntax.
#include "NalSyntax.h"

#include <cstdint>
#include <optional>

namespace zmtr::mp4 {

// A picture in the media data. For codecs without NAL units the facts of its first slice are
// those of the whole picture: key or not, shown in decoding order.
struct AccessUnit {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool whole = true;      // false: the data ends inside it
    NalFacts firstSlice;    // of its picture
    std::uint64_t end() const { return offset + size; }
};

class PictureReader {
public:
    virtual ~PictureReader() = default;

    // The picture that starts at `offset`, if one does. With `learn`, what it teaches about the
    // stream (parameter sets) is kept: for pictures that are taken, not for trials.
    virtual std::optional<AccessUnit> at(std::uint64_t offset, bool learn) = 0;

    // True when a part of a picture of this stream can start at `offset`, or the data ends there.
    virtual bool startsAt(std::uint64_t offset) = 0;

    // The first offset in [from, to) (from <= to) where at() may find a picture, as far as a
    // glance at the bytes there tells; `to` where none can be. Far cheaper than asking at() of
    // every offset.
    virtual std::uint64_t firstPossibleStart(std::uint64_t from, std::uint64_t) { return from; }
};

}  // namespace zmtr::mp4
