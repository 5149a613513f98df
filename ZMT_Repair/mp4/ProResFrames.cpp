/*
 * Recognises a ProRes frame from its first 20 bytes and takes its length from the size field
 * there, without reading the picture data.
 */
#include "ProResFrames.h"

#include "BigEndian.h"

namespace zmtr::mp4 {
namespace {

// Frame size and tag (8), then the frame header: its size, version, creator, width, height.
constexpr std::size_t kHeadBytes = 20;
constexpr std::uint32_t kSmallestFrameHeader = 20;

std::uint32_t big16(const std::uint8_t* bytes) { return static_cast<std::uint32_t>(bigEndian(bytes, 2)); }

}  // namespace

std::optional<PictureHead> ProResFrames::pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const {
    // Also keeps end - offset further down from wrapping around.
    if (offset + kHeadBytes > end) return std::nullopt;
    const auto head = file.view(offset, kHeadBytes);
    if (head.size() < kHeadBytes || head[4] != 'i' || head[5] != 'c' || head[6] != 'p' || head[7] != 'f') {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint32_t>(bigEndian(head.data(), 4));
    const std::uint32_t headerSize = big16(head.data() + 8);
    const std::uint32_t version = big16(head.data() + 10);
    // The size covers its own four bytes and the tag, so a 20-byte header needs at least 28.
    if (headerSize < kSmallestFrameHeader || version > 1 || size < 8 + headerSize ||
        static_cast<int>(big16(head.data() + 16)) != width_ || static_cast<int>(big16(head.data() + 18)) != height_) {
        return std::nullopt;
    }
    PictureHead picture;
    picture.key = true;
    picture.size = size;
    // With 1000 bytes announced at offset 100 and data ending at 600, the picture is reported as
    // 500 bytes and cut.
    if (size > end - offset) {
        picture.size = end - offset;
        picture.cut = true;
    }
    return picture;
}

}  // namespace zmtr::mp4
