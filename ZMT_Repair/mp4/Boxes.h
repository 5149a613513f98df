#pragma once
// The top level of an ISO BMFF / QuickTime file: box headers (32- and 64-bit sizes, size 0 for
// "to the end of the file"), the file type box, whether a usable movie box (the index) is there,
// and the boxes inside a box.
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

// True when `box` is a whole movie box with at least one track.
bool isUsableMovie(InputFile& file, const BoxHeader& box);

// True when a whole movie box with at least one track is among `boxes`.
bool hasUsableMovie(InputFile& file, const std::vector<BoxHeader>& boxes);

// The boxes inside `parent`, in order, up to the first that is unreadable or runs past it. Their
// headers start `skip` bytes into its payload (a full box's version and flags, a sample entry's fields).
std::vector<BoxHeader> childBoxes(InputFile& file, const BoxHeader& parent, std::uint64_t skip = 0);

// The first box of `type` inside `parent`.
std::optional<BoxHeader> childBox(InputFile& file, const BoxHeader& parent, const std::string& type,
                                  std::uint64_t skip = 0);

// True when the file starts with sample data: length-prefixed NAL units one after another.
bool startsWithSamples(InputFile& file);

// True when the file is media data carved off a card: it starts with an mdat box, or with samples.
bool isCarvedMediaData(InputFile& file);

struct MovieBox {
    BoxHeader box;
    bool reachable = true;  // false: only a search found it, walking the boxes from the start does not
};

// The whole movie box with at least one track: among the top-level boxes, or, where bytes pushed
// into the media data or a wrong size hide it from the walk, the one whose boxes end the file.
std::optional<MovieBox> findMovieBox(InputFile& file);

}  // namespace zmtr::mp4
