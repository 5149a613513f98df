/*
 * Reads the box structure of an MP4 or MOV file and finds its movie box, even where walking the
 * boxes from the start does not reach it. The walks all rest on readBoxHeader(), which checks one
 * header against a limit, and go from each box's end to the next header until one cannot be read.
 * findMovieBox() tries that walk first, then searches the end of the file for the type and accepts
 * a match only if the boxes around it fit. Nothing is kept between calls; the file is read anew
 * each time.
 */
#include "Boxes.h"

#include "BigEndian.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zmtr::mp4 {
namespace {

bool isBoxTypeCharacter(std::uint8_t c) { return c >= 0x20 && c < 0x7f; }

// How far from the end of the file a movie box hidden from the walk is looked for.
constexpr std::uint64_t kMovieSearchDistance = 64ull << 20;
constexpr std::size_t kSearchBlock = 1 << 20;
// Data that starts with this many NAL units, one after another, is sample data.
constexpr int kChainedUnits = 3;
constexpr std::uint64_t kLargestChainedUnit = 16 << 20;

}  // namespace

// Usable means a whole "moov" in which the walk reaches at least one whole "trak"; what the track
// holds is not looked at.
bool isUsableMovie(InputFile& file, const BoxHeader& box) {
    if (box.type != "moov" || box.runsPastEnd) return false;
    std::uint64_t offset = box.payloadOffset();
    while (auto child = readBoxHeader(file, offset, box.end())) {
        if (child->type == "trak" && !child->runsPastEnd) return true;
        if (child->runsPastEnd || child->toEnd) break;
        offset = child->end();
    }
    return false;
}

namespace {

// True when whole boxes follow one another from `offset` to the end of the file.
bool boxesRunToEnd(InputFile& file, std::uint64_t offset) {
    // Starting exactly at the end of the file counts as success: the movie box is then the last
    // one.
    while (offset < file.size()) {
        const auto box = readBoxHeader(file, offset, file.size());
        if (!box || box->runsPastEnd) return false;
        offset = box->end();
    }
    return offset == file.size();
}

}  // namespace

std::optional<BoxHeader> readBoxHeader(InputFile& file, std::uint64_t offset, std::uint64_t limit) {
    std::array<std::uint8_t, 16> bytes{};
    // The order matters: `limit - offset` would wrap around if `offset` were beyond `limit`.
    if (offset >= limit || limit - offset < 8) return std::nullopt;
    const std::size_t got = file.readAt(offset, bytes.data(), bytes.size());
    if (got < 8) return std::nullopt;
    for (int i = 4; i < 8; ++i) {
        if (!isBoxTypeCharacter(bytes[static_cast<std::size_t>(i)])) return std::nullopt;
    }
    BoxHeader box;
    box.type.assign(reinterpret_cast<const char*>(bytes.data() + 4), 4);
    box.offset = offset;
    box.headerSize = 8;
    std::uint64_t declared = bigEndian(bytes.data(), 4);
    // A 32-bit size of 1 means that the real size follows the type in 64 bits; 0 means that the
    // box reaches to the limit.
    if (declared == 1) {
        if (got < 16 || limit - offset < 16) return std::nullopt;
        box.headerSize = 16;
        declared = bigEndian(bytes.data() + 8, 8);
    } else if (declared == 0) {
        box.toEnd = true;
        declared = limit - offset;
    }
    // A size smaller than its own header is refused, so each box moves a walk on by at least 8
    // bytes and the loops end.
    if (declared < box.headerSize) return std::nullopt;
    // Compared with the room left, as adding a huge 64-bit size to the offset could overflow. A
    // box at 100 that declares 2000 bytes under a limit of 1000 is flagged and cut to 900.
    box.runsPastEnd = declared > limit - offset;
    box.size = box.runsPastEnd ? limit - offset : declared;
    return box;
}

std::vector<BoxHeader> topLevelBoxes(InputFile& file) {
    std::vector<BoxHeader> boxes;
    std::uint64_t offset = 0;
    while (auto box = readBoxHeader(file, offset, file.size())) {
        boxes.push_back(*box);
        // A box cut off by the end of the file is still listed, as the last one; childBoxes()
        // leaves such a box out.
        if (box->runsPastEnd || box->toEnd) break;
        offset = box->end();
    }
    return boxes;
}

std::optional<FileType> readFileType(InputFile& file) {
    const auto box = readBoxHeader(file, 0, file.size());
    if (!box || box->type != "ftyp" || box->runsPastEnd || box->size < box->headerSize + 8) return std::nullopt;
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(std::min<std::uint64_t>(box->size - box->headerSize, 1024)));
    file.readAt(box->payloadOffset(), payload.data(), payload.size());
    FileType type;
    type.majorBrand.assign(reinterpret_cast<const char*>(payload.data()), 4);
    // The compatible brands follow the major brand and the minor version, four bytes each: a
    // payload of 24 bytes holds four, at 8, 12, 16 and 20.
    for (std::size_t at = 8; at + 4 <= payload.size(); at += 4) {
        type.compatibleBrands.emplace_back(reinterpret_cast<const char*>(payload.data() + at), 4);
    }
    return type;
}

bool hasUsableMovie(InputFile& file, const std::vector<BoxHeader>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const BoxHeader& box) { return isUsableMovie(file, box); });
}

std::vector<BoxHeader> childBoxes(InputFile& file, const BoxHeader& parent, std::uint64_t skip) {
    std::vector<BoxHeader> children;
    // `skip` passes over fields that stand before the first child, such as the 8 bytes of version,
    // flags and entry count in an "stsd".
    std::uint64_t offset = parent.payloadOffset() + skip;
    while (auto child = readBoxHeader(file, offset, parent.end())) {
        if (child->runsPastEnd) break;
        children.push_back(*child);
        if (child->toEnd) break;
        offset = child->end();
    }
    return children;
}

std::optional<BoxHeader> childBox(InputFile& file, const BoxHeader& parent, const std::string& type, std::uint64_t skip) {
    for (const BoxHeader& child : childBoxes(file, parent, skip)) {
        if (child.type == type) return child;
    }
    return std::nullopt;
}

bool startsWithSamples(InputFile& file) {
    std::uint64_t offset = 0;
    for (int unit = 0; unit < kChainedUnits; ++unit) {
        std::array<std::uint8_t, 5> head{};
        if (file.readAt(offset, head.data(), head.size()) < head.size()) return false;
        const std::uint64_t length = bigEndian(head.data(), 4);
        // The top bit of a NAL unit's first byte is zero in H.264 and HEVC, so a set bit rules one
        // out.
        if (length < 2 || length > kLargestChainedUnit || (head[4] & 0x80) != 0) return false;
        offset += 4 + length;
        if (offset > file.size()) return false;
    }
    return true;
}

bool isCarvedMediaData(InputFile& file) {
    const auto box = readBoxHeader(file, 0, file.size());
    return (box && box->type == "mdat") || startsWithSamples(file);
}

std::optional<MovieBox> findMovieBox(InputFile& file) {
    for (const BoxHeader& box : topLevelBoxes(file)) {
        if (isUsableMovie(file, box)) return MovieBox{box, true};
    }
    // Searched from the end of an ISO BMFF file, where recorders write it, a block at a time.
    if (!readFileType(file)) return std::nullopt;
    const std::uint64_t searchStart = file.size() - std::min(file.size(), kMovieSearchDistance);
    std::vector<std::uint8_t> block;
    std::vector<std::uint64_t> found;  // where the type "moov" stands in the block
    for (std::uint64_t blockEnd = file.size(); blockEnd > searchStart;) {
        const std::uint64_t blockStart = std::max(searchStart, blockEnd - std::min<std::uint64_t>(blockEnd, kSearchBlock));
        // The type at each position of [blockStart, blockEnd), with the size field before it.
        const std::uint64_t readStart = blockStart < 4 ? 0 : blockStart - 4;
        // Four bytes more on each side let a type that straddles two blocks be seen whole, along
        // with its size field. At the end of the file fewer bytes arrive, hence `got` below.
        block.resize(static_cast<std::size_t>(blockEnd + 4 - readStart));
        const std::size_t got = file.readAt(readStart, block.data(), block.size());
        const std::string_view text(reinterpret_cast<const char*>(block.data()), got);
        found.clear();
        for (std::size_t at = text.find("moov"); at != std::string_view::npos; at = text.find("moov", at + 1)) {
            const std::uint64_t type = readStart + at;
            // A match in the margins belongs to a neighbouring block. A type before position 4 has
            // no room for its size field, and `*type - 4` would wrap around.
            if (type >= std::max<std::uint64_t>(blockStart, 4) && type < blockEnd) found.push_back(type);
        }
        // Backwards, so that of several candidates the one nearest the end of the file wins.
        for (auto type = found.rbegin(); type != found.rend(); ++type) {
            const auto box = readBoxHeader(file, *type - 4, file.size());
            // The four letters can also occur by chance in sample data; a whole track inside and
            // whole boxes from there to the end of the file tell the real box apart.
            if (box && isUsableMovie(file, *box) && boxesRunToEnd(file, box->end())) return MovieBox{*box, false};
        }
        blockEnd = blockStart;
    }
    return std::nullopt;
}

}  // namespace zmtr::mp4
