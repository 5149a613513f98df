#pragma once
// Access units (pictures) in the media data: runs of length-prefixed NAL units that start with
// the units that lead into a picture and end where the next picture's units begin, or where no
// NAL unit of this stream can be.
#include "InputFile.h"
#include "NalSyntax.h"
#include "PictureReader.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zmtr::mp4 {

class AccessUnitReader final : public PictureReader {
public:
    // Reads NAL units with `nalLengthSize`-byte length fields in [0, dataEnd) of `file`; a unit
    // longer than `largestNal` is taken for something else. `soundAt` tells whether sound can
    // start at an offset.
    AccessUnitReader(InputFile& file, NalSyntax& syntax, int nalLengthSize, std::uint64_t dataEnd,
                     std::uint64_t largestNal, std::function<bool(std::uint64_t)> soundAt);

    // The access unit that starts at `offset`, if one does. With `learn`, parameter sets in it
    // are learnt as they come (for units that are taken, not for trials).
    std::optional<AccessUnit> at(std::uint64_t offset, bool learn) override;

    // True when a NAL unit of this stream can start at `offset`, or the data ends there.
    bool startsAt(std::uint64_t offset) override;

    // Where the length field holds a length a unit can have.
    std::uint64_t firstPossibleStart(std::uint64_t from, std::uint64_t to) override;

private:
    struct Unit {
        std::uint64_t size = 0;  // length field included
        bool pastEnd = false;    // runs past the end of the data
        NalFacts facts;
    };
    // The NAL unit at `offset`; its facts are Invalid when none can be there.
    Unit unitAt(std::uint64_t offset);
    void learnFrom(std::uint64_t offset, const Unit& unit);

    InputFile& file_;
    NalSyntax& syntax_;
    int nalLengthSize_;
    std::uint64_t dataEnd_;
    std::uint64_t largestNal_;
    std::function<bool(std::uint64_t)> soundAt_;
};

}  // namespace zmtr::mp4
