#include "Boxes.h"

#include <algorithm>
#include <array>

namespace zmtr::mp4 {
namespace {

std::uint64_t bigEndian(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

bool isBoxTypeCharacter(std::uint8_t c) { return c >= 0x20 && c < 0x7f; }

}  // namespace

std::optional<BoxHeader> readBoxHeader(InputFile& file, std::uint64_t offset, std::uint64_t limit) {
    std::array<std::uint8_t, 16> bytes{};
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
    if (declared == 1) {
        if (got < 16 || limit - offset < 16) return std::nullopt;
        box.headerSize = 16;
        declared = bigEndian(bytes.data() + 8, 8);
    } else if (declared == 0) {
        box.toEnd = true;
        declared = limit - offset;
    }
    if (declared < box.headerSize) return std::nullopt;
    box.runsPastEnd = declared > limit - offset;
    box.size = box.runsPastEnd ? limit - offset : declared;
    return box;
}

std::vector<BoxHeader> topLevelBoxes(InputFile& file) {
    std::vector<BoxHeader> boxes;
    std::uint64_t offset = 0;
    while (auto box = readBoxHeader(file, offset, file.size())) {
        boxes.push_back(*box);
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
    for (std::size_t at = 8; at + 4 <= payload.size(); at += 4) {
        type.compatibleBrands.emplace_back(reinterpret_cast<const char*>(payload.data() + at), 4);
    }
    return type;
}

bool hasUsableMovie(InputFile& file, const std::vector<BoxHeader>& boxes) {
    for (const BoxHeader& box : boxes) {
        if (box.type != "moov" || box.runsPastEnd) continue;
        std::uint64_t offset = box.payloadOffset();
        while (auto child = readBoxHeader(file, offset, box.end())) {
            if (child->type == "trak" && !child->runsPastEnd) return true;
            if (child->runsPastEnd || child->toEnd) break;
            offset = child->end();
        }
    }
    return false;
}

}  // namespace zmtr::mp4
