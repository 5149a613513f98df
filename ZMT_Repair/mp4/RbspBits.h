#pragma once
// Reads the bits of a NAL unit's payload as the video standards define them: emulation
// prevention bytes (00 00 03) removed, fixed-width fields and Exp-Golomb codes. Reading past the
// end sets a sticky failure instead of returning garbage, so a header parse can simply check ok().
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zmtr::mp4 {

class RbspBits {
public:
    // `escaped` is the payload after the NAL header, or its first part.
    explicit RbspBits(std::span<const std::uint8_t> escaped);

    std::uint32_t bits(int count);   // count <= 32
    bool flag() { return bits(1) != 0; }
    void skip(int count);
    std::uint32_t ue();              // unsigned Exp-Golomb, up to 2^32 - 2
    std::int32_t se();

    bool ok() const { return !failed_; }
    std::size_t bitsLeft() const { return failed_ ? 0 : rbsp_.size() * 8 - position_; }

private:
    std::vector<std::uint8_t> rbsp_;
    std::size_t position_ = 0;  // in bits
    bool failed_ = false;
};

}  // namespace zmtr::mp4
