/*
 * Strips the escape bytes once in the constructor, so the readers work on plain bits from one
 * shared position; ue() and se() build on bits() and share its sticky failure.
 */
#include "RbspBits.h"

namespace zmtr::mp4 {

RbspBits::RbspBits(std::span<const std::uint8_t> escaped) {
    rbsp_.reserve(escaped.size());
    int zeros = 0;
    for (std::uint8_t byte : escaped) {
        if (zeros >= 2 && byte == 3) {
            // Restarting the run lets 00 00 03 00 00 03 lose both 03 bytes.
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        rbsp_.push_back(byte);
    }
}

std::uint32_t RbspBits::bits(int count) {
    if (failed_ || count < 0 || count > 32 || position_ + static_cast<std::size_t>(count) > rbsp_.size() * 8) {
        failed_ = true;
        return 0;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
        value = (value << 1) | ((rbsp_[position_ / 8] >> (7 - position_ % 8)) & 1u);
    }
    return value;
}

void RbspBits::skip(int count) {
    while (count > 32) {
        bits(32);
        count -= 32;
    }
    bits(count);
}

std::uint32_t RbspBits::ue() {
    int leadingZeros = 0;
    while (!failed_ && bits(1) == 0) {
        if (++leadingZeros > 31) failed_ = true;
    }
    if (failed_) return 0;
    if (leadingZeros == 0) return 0;
    // Bits 00101: two zeros, then 3 + 1 = 4.
    return ((1u << leadingZeros) - 1) + bits(leadingZeros);
}

std::int32_t RbspBits::se() {
    const std::uint32_t code = ue();
    // Codes 3 and 4 become 2 and -2; ue() ends at 2^32 - 2, so code + 1 cannot wrap.
    const auto magnitude = static_cast<std::int32_t>((code + 1) / 2);
    return (code & 1) ? magnitude : -magnitude;
}

}  // namespace zmtr::mp4
