#include "CodecMarks.h"

#include "BigEndian.h"
#include "DvFrames.h"
#include "PlainBits.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace zmtr::mp4 {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Marks are looked for this far into the media data: the first sample lies at its start, after
// a timecode sample or some sound, or after damage that rarely reaches so far.
constexpr std::uint64_t kLookedAt = 4 << 20;
// Bytes a mark is read from.
constexpr std::size_t kMarkBytes = 96;
constexpr std::uint32_t kLongestNal = 64 << 20;

bool startCode(Bytes b, std::uint8_t code) { return b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == code; }

bool startCodeWithin(Bytes b, std::uint8_t code, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i <= to && i + 4 <= b.size(); ++i) {
        if (startCode(b.subspan(i), code)) return true;
    }
    return false;
}

bool dnxhdFrame(Bytes b) {
    return b.size() >= 5 && b[0] == 0 && b[1] == 0 && b[2] == 2 && b[3] == 0x80 && b[4] >= 1 && b[4] <= 3;
}

// A sequence header: its picture size, aspect and rate codes and the marker bit after the bit rate.
bool mpeg2Sequence(Bytes b) {
    if (!startCode(b, 0xB3) || startCodeWithin(b, 0xB6, 4, 12)) return false;  // an MPEG-4 group of VOPs
    PlainBits bits(b.subspan(4));
    const std::uint32_t width = bits.bits(12), height = bits.bits(12), aspect = bits.bits(4), rate = bits.bits(4);
    bits.skip(18);
    return bits.flag() && bits.ok() && width > 0 && height > 0 && aspect >= 1 && aspect <= 14 && rate >= 1 && rate <= 8;
}

bool vc1Sequence(Bytes b) { return startCode(b, 0x0F) && b.size() > 4 && (b[4] >> 6) == 3; }  // advanced profile

// A key frame of profile 0, 1 or 2: the frame marker, then the sync code.
bool vp9KeyFrame(Bytes b) {
    return b.size() >= 4 && (b[0] & 0xC0) == 0x80 && (b[0] & 0x30) != 0x30 && (b[0] & 0x04) == 0 && b[1] == 0x49 &&
           b[2] == 0x83 && b[3] == 0x42;
}

// A sequence header OBU with its size, and a frame, frame header or metadata OBU after it.
bool av1Sequence(Bytes b) {
    if (b.size() < 4 || b[0] != 0x0A || b[1] < 3 || b[1] >= 0x80 || (b[2] >> 5) > 2) return false;
    const std::size_t next = 2 + std::size_t{b[1]};
    if (next >= b.size()) return false;
    const std::uint8_t header = b[next];
    const int type = (header >> 3) & 0x0F;
    return (header & 0x83) == 0x02 && (type == 3 || type == 5 || type == 6);
}

bool proresFrame(Bytes b) { return b.size() >= 8 && b[4] == 'i' && b[5] == 'c' && b[6] == 'p' && b[7] == 'f' && bigEndian(b.data(), 4) >= 28; }

bool mpeg4Picture(Bytes b) {
    if (b.size() < 4 || b[0] != 0 || b[1] != 0 || b[2] != 1) return false;
    const std::uint8_t code = b[3];
    return code == 0xB0 || code == 0xB5 || code == 0xB6 || (code >= 0x20 && code <= 0x2F) ||
           (code == 0xB3 && startCodeWithin(b, 0xB6, 4, 12));
}

// Start of image, then the marker of a segment that may follow it.
bool jpegImage(Bytes b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return false;
    const std::uint8_t marker = b[3];
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB || marker == 0xC4 || marker == 0xDD || marker == 0xFE ||
           (marker >= 0xC0 && marker <= 0xC2);
}

// The picture start code, PTYPE's first two bits and a source format that is one.
bool h263Picture(Bytes b) {
    if (b.size() < 5 || b[0] != 0 || b[1] != 0 || (b[2] & 0xFC) != 0x80) return false;
    PlainBits bits(b);
    bits.skip(22 + 8);
    if (!bits.flag() || bits.flag()) return false;
    bits.skip(3);
    const std::uint32_t format = bits.bits(3);
    return bits.ok() && format != 0;
}

// A length-prefixed NAL unit of H.264 or HEVC of a type that begins samples, inside the data:
// its length, and whether it is a slice.
struct Nal {
    std::uint32_t length = 0;
    bool slice = false;
};
std::optional<Nal> nalUnit(Bytes b, std::uint64_t left) {
    if (b.size() < 6 || (b[4] & 0x80) != 0) return std::nullopt;
    const auto length = static_cast<std::uint32_t>(bigEndian(b.data(), 4));
    if (length < 2 || length > kLongestNal || length > left - 4) return std::nullopt;
    const int type = b[4] & 0x1F, reference = (b[4] >> 5) & 3;
    const bool referenceFits = (type == 6 || type == 9) ? reference == 0 : (type == 1 || reference != 0);
    if (referenceFits && (type == 1 || (type >= 5 && type <= 9))) return Nal{length, type <= 5};
    const int hevcType = (b[4] >> 1) & 0x3F, layer = ((b[4] & 1) << 5) | (b[5] >> 3), temporal = b[5] & 7;
    const bool slice = hevcType <= 9 || (hevcType >= 16 && hevcType <= 21);
    if (layer != 0 || temporal == 0 || !(slice || (hevcType >= 32 && hevcType <= 35) || hevcType == 39)) return std::nullopt;
    return Nal{length, slice};
}

// Runs of NAL units: pictures of one NAL unit each follow one another in a run of pictures, a
// picture's first NAL units are short ones before its slices. Three slices in a row, or a short
// unit and another after it, are rarely anything else; a run may end where the data does.
bool nalUnits(InputFile& file, std::uint64_t offset, std::uint64_t end) {
    constexpr int kSlicesInARow = 3;
    constexpr std::uint32_t kShortUnit = 0xFFFF;
    bool firstSlice = false;
    for (int units = 0; units < kSlicesInARow; ++units) {
        if (offset == end && units > 0) return true;
        const auto nal = nalUnit(file.view(offset, static_cast<std::size_t>(std::min<std::uint64_t>(6, end - offset))), end - offset);
        if (!nal) return false;
        if (units == 1 && !firstSlice) return true;
        if (units == 0) {
            firstSlice = nal->slice;
            if (!nal->slice && nal->length > kShortUnit) return false;
        }
        offset += 4 + nal->length;
    }
    return true;
}

// In the order they are tried at each offset: the surest first, those of the rebuild's codecs last,
// since they are loosest.
struct Mark {
    bool (*found)(InputFile& file, std::uint64_t offset, std::uint64_t end);
    const char* codec;
    bool rebuilt;
};
template <bool (*found)(Bytes)>
bool inTheBytesAt(InputFile& file, std::uint64_t offset, std::uint64_t end) {
    return found(file.view(offset, static_cast<std::size_t>(std::min<std::uint64_t>(kMarkBytes, end - offset))));
}
constexpr std::array<Mark, 11> kMarks{{{inTheBytesAt<DvFrames::startsFrame>, "DV video", true},
                                       {inTheBytesAt<dnxhdFrame>, "DNxHD video", false},
                                       {inTheBytesAt<mpeg2Sequence>, "MPEG-2 video", false},
                                       {inTheBytesAt<vc1Sequence>, "VC-1 video", false},
                                       {inTheBytesAt<vp9KeyFrame>, "VP9 video", false},
                                       {inTheBytesAt<av1Sequence>, "AV1 video", false},
                                       {inTheBytesAt<proresFrame>, "ProRes video", true},
                                       {inTheBytesAt<mpeg4Picture>, "MPEG-4 video", true},
                                       {inTheBytesAt<jpegImage>, "Motion JPEG video", true},
                                       {inTheBytesAt<h263Picture>, "H.263 video", true},
                                       {nalUnits, "H.264 or HEVC video", true}}};

}  // namespace

CodecMark firstCodecMark(InputFile& file, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t limit = end - start > kLookedAt ? start + kLookedAt : end;
    for (std::uint64_t offset = start; offset < limit; ++offset) {
        for (const Mark& mark : kMarks) {
            if (mark.found(file, offset, end)) return {mark.rebuilt ? CodecMark::Kind::Rebuildable : CodecMark::Kind::NotRebuilt, mark.codec};
        }
    }
    return {limit == end ? CodecMark::Kind::None : CodecMark::Kind::Unknown, {}};
}

}  // namespace zmtr::mp4
