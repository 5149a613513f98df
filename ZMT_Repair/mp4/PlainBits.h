#pragma once
// Reads the fixed-width fields of a frame header, most significant bit first, as the picture and
// sound formats without escape bytes (MPEG-4 video, H.263, AC-3) write them. Reading past the
// end sets a sticky failure, so a header parse can simply check ok() at its end.
#include <cstddef>
#include <cstdint>
#include <span>

namespace zmtr::mp4 {

class PlainBits {
public:
    explicit PlainBits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint32_t bits(int count) {  // count <= 32
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= bytes_.size() * 8) {
                failed_ = true;
                return 0;
            }
            value = (value << 1) | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1u);
            ++position_;
        }
        return value;
    }
    bool flag() { return bits(1) != 0; }
    void skip(int count) { bits(count); }
    bool ok() const { return !failed_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

}  // namespace zmtr::mp4
