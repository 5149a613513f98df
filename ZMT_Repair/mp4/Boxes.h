#pragma once
// The top level of an ISO BMFF / QuickTime file: box headers (32- and 64-bit sizes, size 0 for
// "to the end of the file"), the file type box, and whether a usable movie box (the index) is there.
#include "InputFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zmtr::mp4 {

struct BoxHeader {
    std::string type;             // four characters
    std::uint64_t offset = 0;     // of the header
    std::uint64_t headerSize = 0;
    std::uint64_t size = 0;       // header included; for a box that runs past the end, as far as the file goes
    bool runsPastEnd = false;     // declared larger than the file: the file was cut inside it
    bool toEnd = false;           // declared with size 0
    std::uint64_t payloadOffset() const { return offset + headerSize; }
    std::uint64_t end() const { return offset + size; }
};

// The box header at `offset` if one fits before `limit`; a declared size that is too small is none.
std::optional<BoxHeader> readBoxHeader(InputFile& file, std::uint64_t offset, std::uint64_t limit);

// The boxes at the top of the file, in order, up to the first that is unreadable or runs past the end.
std::vector<BoxHeader> topLevelBoxes(InputFile& file);

struct FileType {
    std::string majorBrand;
    std::vector<std::string> compatibleBrands;
};

// The file type box when the file starts with one.
std::optional<FileType> readFileType(InputFile& file);

// True when a whole movie box with at least one track is among `boxes`.
bool hasUsableMovie(InputFile& file, const std::vector<BoxHeader>& boxes);

}  // namespace zmtr::mp4
