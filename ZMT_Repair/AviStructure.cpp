/*
 * Walks an AVI file's chunk headers and reports cuts and index trouble, without decoding any
 * media. AviFindings steps over the top-level RIFF chunks, looks inside only the first for the
 * header list, the movi list and idx1, and hands what it found to the index checks. The helpers
 * share one stream and seek for themselves, so each clears the stream state first: a read that ran
 * into the end of the file would otherwise make the next one fail.
 */
#include "AviStructure.h"

#include <cctype>
#include <fstream>
#include <optional>

namespace zmtr {
namespace {

namespace finding = repairprotocol::finding;

struct Chunk {
    std::string id;
    std::int64_t dataStart = 0;
    std::uint32_t size = 0;
    std::string listType;  // for RIFF and LIST chunks
    // RIFF pads odd-sized data to an even length without counting the pad byte: dataStart 20 and
    // size 5 give 26, not 25.
    std::int64_t end() const { return dataStart + size + (size & 1); }
};

std::uint32_t littleEndian32(const char* bytes) {
    std::uint32_t value = 0;
    // Goes from the highest byte down; without the unsigned cast a byte of 0x80 or more could
    // sign-extend and overwrite the bits above it.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

std::optional<Chunk> readChunk(std::ifstream& file, std::int64_t at) {
    char header[12];
    file.clear();
    file.seekg(at);
    // Id and size need only 8 bytes, so a header with 8 to 11 bytes left in the file still counts;
    // its list type just stays empty.
    if (!file.read(header, sizeof header) && file.gcount() < 8) return std::nullopt;
    Chunk chunk{std::string(header, 4), at + 8, littleEndian32(header + 4), {}};
    if ((chunk.id == "RIFF" || chunk.id == "LIST") && file.gcount() == 12) chunk.listType.assign(header + 8, 4);
    return chunk;
}

// "00dc", "01wb", "ix00", "rec ": the chunk names idx1 entries may carry.
bool plausibleEntryId(const char* id) {
    const auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (digit(id[0]) && digit(id[1])) return std::isalpha(static_cast<unsigned char>(id[2])) && std::isalpha(static_cast<unsigned char>(id[3]));
    return std::string(id, 4) == "rec " || (id[0] == 'i' && id[1] == 'x');
}

bool idx1Damaged(std::ifstream& file, const Chunk& idx1, const Chunk& movi) {
    constexpr std::uint32_t kEntryBytes = 16;
    file.clear();
    file.seekg(idx1.dataStart);
    char entry[kEntryBytes];
    for (std::uint32_t read = 0; read + kEntryBytes <= idx1.size; read += kEntryBytes) {
        if (!file.read(entry, kEntryBytes)) return true;
        // Held in 64 bits so that their sum cannot wrap. For a movi with dataStart 2000 and size
        // 1000, offset 4 with size 500 passes the first test (504 <= 1000), offset 2004 the second
        // (2504 <= 3000).
        const std::int64_t offset = littleEndian32(entry + 8), size = littleEndian32(entry + 12);
        // Offsets count from the movi list's type field or, in some writers, from the file start.
        const bool inside = offset + size <= movi.size || (offset >= movi.dataStart && offset + size <= movi.end());
        if (!plausibleEntryId(entry) || !inside) return true;
    }
    return false;
}

bool holdsSuperIndex(std::ifstream& file, const Chunk& headerList) {
    // The list's size comes from a possibly damaged file, so at most 1 MiB is allocated and
    // searched.
    constexpr std::uint32_t kLargestHeader = 1 << 20;
    std::string bytes(std::min(headerList.size, kLargestHeader), '\0');
    file.clear();
    file.seekg(headerList.dataStart);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes.find("indx") != std::string::npos;
}

}  // namespace

std::vector<Finding> AviFindings(const std::filesystem::path& input, std::int64_t fileSize) {
    std::vector<Finding> findings;
    std::ifstream file(input, std::ios::binary);
    std::optional<Chunk> hdrl, movi, idx1;
    bool first = true;
    for (std::int64_t at = 0; at + 8 <= fileSize; first = false) {
        const std::optional<Chunk> riff = readChunk(file, at);
        if (!riff || riff->id != "RIFF") break;
        if (riff->end() > fileSize) findings.push_back({finding::kCut, "The file is cut: a RIFF chunk runs past its end."});
        if (first) {
            // The 4 skips the form type that precedes the inner chunks; the minimum keeps the walk
            // inside the file when the RIFF size claims more.
            for (std::int64_t inner = riff->dataStart + 4; inner + 8 <= std::min(riff->end(), fileSize);) {
                const std::optional<Chunk> chunk = readChunk(file, inner);
                if (!chunk) break;
                if (chunk->listType == "hdrl") hdrl = chunk;
                if (chunk->listType == "movi") movi = chunk;
                if (chunk->id == "idx1") idx1 = chunk;
                inner = chunk->end();
            }
        }
        // After a cut chunk this lies past fileSize, which ends the loop, so the cut is reported
        // at most once.
        at = riff->end();
    }
    const bool superIndex = hdrl && holdsSuperIndex(file, *hdrl);
    if (!idx1 && !superIndex) findings.push_back({finding::kIndexMissing, "The index is missing."});
    if (idx1 && movi && (idx1->end() > fileSize || idx1Damaged(file, *idx1, *movi))) findings.push_back({finding::kIndexDamaged, "The index is damaged."});
    return findings;
}

}  // namespace zmtr
