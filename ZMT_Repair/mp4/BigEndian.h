#pragma once
// Numbers stored most significant byte first, as box headers, NAL unit lengths and the frame
// headers of most picture and sound formats hold them.
#include <cstddef>
#include <cstdint>

namespace zmtr::mp4 {

// The number in the `count` bytes (at most eight) from `bytes` on.
inline std::uint64_t bigEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace zmtr::mp4
