#pragma once
// Finding byte-aligned start codes (two zero bytes and what follows them) in the media data, for
// the picture syntaxes whose pictures end where the next start code begins.
#include "InputFile.h"

#include <cstdint>
#include <functional>
#include <span>

namespace zmtr::mp4 {

// The first offset in [from, end) where two zero bytes stand and `accepts` takes the bytes from
// there on (at least four of them, fewer only at the end of the file); `end` when there is none.
std::uint64_t findStartCode(InputFile& file, std::uint64_t from, std::uint64_t end,
                            const std::function<bool(std::span<const std::uint8_t>)>& accepts);

}  // namespace zmtr::mp4
