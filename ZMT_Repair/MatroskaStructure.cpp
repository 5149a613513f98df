/*
 * Two element headers decide the answer: the EBML header's and that of the element right after it.
 * readElement pairs two numbers from readVarInt into an id and a size, and MatroskaFindings seeks
 * past the first element's data to reach the second. A failed read, another id or an unknown size
 * ends in an empty result, so silence means "nothing shown", not "whole".
 */
#include "MatroskaStructure.h"

#include <fstream>
#include <optional>

namespace zmtr {
namespace {

namespace finding = repairprotocol::finding;

constexpr std::uint64_t kEbmlHeaderId = 0x1A45DFA3, kSegmentId = 0x18538067;

// An EBML variable-length number: its length is told by the leading zero bits of its first
// byte. Ids keep that marker bit, sizes drop it; a size with every value bit set is unknown.
struct VarInt {
    std::uint64_t withMarker = 0, value = 0;
    int length = 0;
    bool allOnes() const { return value == (std::uint64_t{1} << (7 * length)) - 1; }
};

std::optional<VarInt> readVarInt(std::istream& file) {
    const int first = file.get();
    // A zero byte has no marker bit, so the loop below would never stop on it; refusing it also
    // limits a number to 8 bytes.
    if (first == EOF || first == 0) return std::nullopt;
    VarInt number;
    number.length = 1;
    while (!(first & (0x80 >> (number.length - 1)))) ++number.length;
    number.withMarker = static_cast<std::uint64_t>(first);
    // The bytes 0x40 0x02 give length 2, withMarker 0x4002 and value 2, as the mask 0x3F drops the
    // marker.
    number.value = static_cast<std::uint64_t>(first) & (0xFFu >> number.length);
    for (int i = 1; i < number.length; ++i) {
        const int next = file.get();
        if (next == EOF) return std::nullopt;
        number.withMarker = (number.withMarker << 8) | static_cast<std::uint64_t>(next);
        number.value = (number.value << 8) | static_cast<std::uint64_t>(next);
    }
    return number;
}

struct Element {
    std::uint64_t id = 0;
    std::uint64_t dataStart = 0;
    std::optional<std::uint64_t> size;  // none when unknown
};

std::optional<Element> readElement(std::istream& file) {
    const std::optional<VarInt> id = readVarInt(file);
    if (!id) return std::nullopt;
    const std::optional<VarInt> size = readVarInt(file);
    if (!size) return std::nullopt;
    Element element{id->withMarker, static_cast<std::uint64_t>(file.tellg()), std::nullopt};
    if (!size->allOnes()) element.size = size->value;
    return element;
}

}  // namespace

std::vector<Finding> MatroskaFindings(const std::filesystem::path& input, std::int64_t fileSize) {
    std::ifstream file(input, std::ios::binary);
    const std::optional<Element> header = readElement(file);
    if (!header || header->id != kEbmlHeaderId || !header->size) return {};
    file.seekg(static_cast<std::streamoff>(header->dataStart + *header->size));
    const std::optional<Element> segment = readElement(file);
    if (!segment || segment->id != kSegmentId || !segment->size) return {};
    // A size has at most 56 value bits, so this sum does not wrap.
    if (segment->dataStart + *segment->size <= static_cast<std::uint64_t>(fileSize)) return {};
    return {{finding::kCut, "The file is cut: its segment runs past its end."}};
}

}  // namespace zmtr
