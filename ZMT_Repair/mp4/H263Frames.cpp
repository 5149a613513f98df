/*
 * Recognises an H.263 picture by its first bytes and finds where the next one starts. pictureAt
 * tests the start code, the fixed bits and the source format against the expected dimensions, then
 * tells intra pictures from others. It sets no length, so FramedPictures bounds the picture with
 * nextStart. Neither method keeps state between calls.
 */
#include "H263Frames.h"

#include "PlainBits.h"
#include "StartCodes.h"

#include <array>

namespace zmtr::mp4 {
namespace {

// The longest path through pictureAt reads 62 bits: 38 up to the source format, then 3 + 3 + 15 +
// 3 for the extended type.
constexpr std::size_t kHeadBytes = 8;
constexpr std::uint64_t kStartCodeBytes = 3;

bool isPictureStartCode(std::span<const std::uint8_t> bytes) {
    // The third byte's low two bits already belong to the temporal reference, so 0x80 to 0x83 all
    // match.
    return bytes.size() >= 3 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] & 0xFC) == 0x80;
}

struct SourceFormat {
    int width;
    int height;
};
// Source formats 1..5: sub-QCIF, QCIF, CIF, 4CIF, 16CIF.
constexpr std::array<SourceFormat, 5> kSourceFormats{{{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}}};
constexpr std::uint32_t kExtendedType = 7;
constexpr std::uint32_t kCustomFormat = 6;

}  // namespace

std::optional<PictureHead> H263Frames::pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const {
    if (offset + kHeadBytes > end) return std::nullopt;
    const auto head = file.view(offset, kHeadBytes);
    if (!isPictureStartCode(head)) return std::nullopt;
    PlainBits bits(head);
    bits.skip(22 + 8);  // start code, temporal reference
    if (!bits.flag() || bits.flag()) return std::nullopt;  // PTYPE starts with 1, 0
    bits.skip(3);  // split screen, document camera, freeze picture release
    std::uint32_t format = bits.bits(3);
    bool intra = false;
    if (format == kExtendedType) {
        if (bits.bits(3) == 1) {  // UFEP: the optional part is sent
            format = bits.bits(3);
            bits.skip(15);
        } else {
            format = 0;  // the format stays as before: not checked
        }
        const std::uint32_t type = bits.bits(3);
        if (type > 5) return std::nullopt;
        intra = type == 0;
    } else {
        intra = !bits.flag();
    }
    if (!bits.ok()) return std::nullopt;
    // Format 2, for instance, takes entry 1, 176 × 144; 0 and the custom format pass without a
    // size comparison.
    if (format >= 1 && format <= kSourceFormats.size()) {
        const SourceFormat& size = kSourceFormats[format - 1];
        if (size.width != width_ || size.height != height_) return std::nullopt;
    } else if (format != 0 && format != kCustomFormat) {
        return std::nullopt;
    }
    PictureHead picture;
    picture.key = intra;
    return picture;
}

std::uint64_t H263Frames::nextStart(InputFile& file, std::uint64_t picture, std::uint64_t end) const {
    // Starts past this picture's own start code, which would otherwise match at once.
    return findStartCode(file, picture + kStartCodeBytes, end, isPictureStartCode);
}

}  // namespace zmtr::mp4
