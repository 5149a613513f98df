#include "JpegFrames.h"

#include <algorithm>
#include <cstring>

namespace zmtr::mp4 {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::size_t kChunk = 64 * 1024;

bool isRestart(std::uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }
// Start of frame: C0..CF but for the Huffman (C4), arithmetic coding (CC) and reserved (C8) ones.
bool isStartOfFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The offset of the first marker after entropy-coded data that starts at `from` (a 0xFF not
// followed by a stuffed zero or a restart marker), or `end`.
std::uint64_t endOfEntropyData(InputFile& file, std::uint64_t from, std::uint64_t end) {
    std::uint64_t position = from;
    while (position + 1 < end) {
        const auto bytes = file.view(position, static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - position)));
        const auto* found = static_cast<const std::uint8_t*>(std::memchr(bytes.data(), kMarker, bytes.size()));
        if (!found) {
            position += bytes.size();
            continue;
        }
        position += static_cast<std::uint64_t>(found - bytes.data());
        if (position + 1 >= end) break;
        const std::uint8_t next = file.view(position + 1, 1)[0];
        if (next != 0 && next != kMarker && !isRestart(next)) return position;
        position += next == kMarker ? 1 : 2;  // fill bytes: the marker comes after them
    }
    return end;
}

}  // namespace

std::optional<JpegFrames::Image> JpegFrames::imageAt(InputFile& file, std::uint64_t offset, std::uint64_t limit,
                                                      std::uint64_t end) const {
    if (offset + 4 > limit) return std::nullopt;
    const auto start = file.view(offset, 3);
    if (start[0] != kMarker || start[1] != kStartOfImage || start[2] != kMarker) return std::nullopt;
    const auto cutHere = [&]() -> std::optional<Image> {
        // Running into the end of the data is a cut; running past the largest image is not a picture.
        if (limit < end) return std::nullopt;
        return Image{end - offset, true, false};
    };
    std::optional<bool> field;
    std::uint64_t position = offset + 2;
    for (;;) {
        if (position + 2 > limit) return cutHere();
        auto head = file.view(position, 2);
        if (head[0] != kMarker) return std::nullopt;
        const std::uint8_t marker = head[1];
        if (marker == kMarker) {  // fill byte
            ++position;
            continue;
        }
        if (marker == kEndOfImage) {
            if (!field) return std::nullopt;
            return Image{position + 2 - offset, false, *field};
        }
        if (marker == kStartOfImage || marker == 0) return std::nullopt;
        if (isRestart(marker) || marker == 0x01) {  // markers without a segment
            position += 2;
            continue;
        }
        if (position + 4 > limit) return cutHere();
        head = file.view(position, 9);
        const std::uint32_t length = (std::uint32_t{head[2]} << 8) | head[3];
        if (length < 2) return std::nullopt;
        if (isStartOfFrame(marker)) {
            if (head.size() < 9) return cutHere();
            const int height = (head[5] << 8) | head[6];
            const int width = (head[7] << 8) | head[8];
            if (width != width_ || (height != height_ && (height + 1) / 2 != (height_ + 1) / 2)) return std::nullopt;
            field = height != height_;
        }
        position += 2 + length;
        if (marker == kStartOfScan) {
            if (!field) return std::nullopt;
            position = endOfEntropyData(file, position, limit);
        }
    }
}

std::optional<PictureHead> JpegFrames::pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const {
    const std::uint64_t limit = std::min(end, offset + largest_);
    const auto first = imageAt(file, offset, limit, end);
    if (!first) return std::nullopt;
    PictureHead picture;
    picture.key = true;
    picture.size = first->size;
    picture.cut = first->cut;
    if (first->field && !first->cut) {
        // Interlaced: each field is an image of half the height, the second right after the first.
        const auto second = imageAt(file, offset + first->size, limit, end);
        if (second && second->field) {
            picture.size += second->size;
            picture.cut = second->cut;
        }
    }
    return picture;
}

}  // namespace zmtr::mp4
