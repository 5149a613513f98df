#pragma once
// What the media data of a recording without index shows of its video codec when no set-up is
// at hand: the first mark of a picture syntax found from its start, of a codec whose pictures the
// rebuild finds or of one it cannot rebuild. It tells whether a healthy recording of the same
// camera would let the index be rebuilt. The marks are looser than the finders: a codec the
// rebuild takes is rather seen where there is none than missed.
#include "InputFile.h"

#include <cstdint>
#include <string>

namespace zmtr::mp4 {

struct CodecMark {
    enum class Kind {
        Rebuildable,  // a reference of the same camera would let its pictures be found
        NotRebuilt,   // pictures of `codec`, which the rebuild cannot tell apart
        None,         // no picture of any codec it knows in all of the media data
        Unknown,      // none in as much as was looked at
    };
    Kind kind = Kind::Unknown;
    std::string codec;  // Rebuildable, NotRebuilt: "VP9 video"
};

// The mark that comes first in [start, end) of `file`, looked for in its first few MiB.
CodecMark firstCodecMark(InputFile& file, std::uint64_t start, std::uint64_t end);

}  // namespace zmtr::mp4
