/*
 * Builds the NAL unit syntax for H.264 or HEVC from a decoder configuration record. The reader for
 * each codec takes the length-field size from the fixed part of the record, then hands its
 * parameter sets to the syntax through learnSets(). That function moves a shared position forward,
 * so the sets must be read in the order they are stored.
 */
#include "NalSyntax.h"

#include "H264Syntax.h"
#include "HevcSyntax.h"

namespace zmtr::mp4 {
namespace {

// Reads `count` length-prefixed (16-bit) parameter sets at `at`; false when they do not fit.
bool learnSets(NalSyntax& syntax, std::span<const std::uint8_t> record, std::size_t& at, int count) {
    for (int i = 0; i < count; ++i) {
        if (at + 2 > record.size()) return false;
        // The length is big-endian: bytes 00 19 mean a set of 25 bytes.
        const std::size_t length = (std::size_t{record[at]} << 8) | record[at + 1];
        at += 2;
        if (at + length > record.size()) return false;
        syntax.learnParameterSet(record.subspan(at, length));
        at += length;
    }
    return true;
}

// ISO/IEC 14496-15 5.3.3: AVCDecoderConfigurationRecord.
bool readAvcConfiguration(NalSyntax& syntax, std::span<const std::uint8_t> record, int& nalLengthSize) {
    if (record.size() < 7 || record[0] != 1) return false;
    nalLengthSize = (record[4] & 3) + 1;
    std::size_t at = 6;
    // The count of picture parameter sets stands right behind the last sequence set, so a byte
    // must be left for it. With one sequence set of 25 bytes it is at 6 + 2 + 25 = 33.
    if (!learnSets(syntax, record, at, record[5] & 0x1f) || at >= record.size()) return false;
    const int pictureSets = record[at++];
    return learnSets(syntax, record, at, pictureSets);
}

// ISO/IEC 14496-15 8.3.3: HEVCDecoderConfigurationRecord.
bool readHevcConfiguration(NalSyntax& syntax, std::span<const std::uint8_t> record, int& nalLengthSize) {
    if (record.size() < 23 || record[0] != 1) return false;
    nalLengthSize = (record[21] & 3) + 1;
    std::size_t at = 23;
    for (int array = 0; array < record[22]; ++array) {
        if (at + 3 > record.size()) return false;
        const int count = (record[at + 1] << 8) | record[at + 2];
        // Of the three bytes that head an array only the count is used; the first, its NAL unit
        // type, is passed over.
        at += 3;
        if (!learnSets(syntax, record, at, count)) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<NalSyntax> makeNalSyntax(VideoCodec codec, std::span<const std::uint8_t> configuration,
                                         int& nalLengthSize) {
    std::unique_ptr<NalSyntax> syntax;
    bool read = false;
    if (codec == VideoCodec::H264) {
        syntax = std::make_unique<H264Syntax>();
        read = readAvcConfiguration(*syntax, configuration, nalLengthSize);
    } else {
        syntax = std::make_unique<HevcSyntax>();
        read = readHevcConfiguration(*syntax, configuration, nalLengthSize);
    }
    // The two-bit field can yield sizes 1 to 4, and 3 is refused. `nalLengthSize` may already have
    // been written when null is returned, so callers must test the pointer.
    if (!read || nalLengthSize == 3) return nullptr;
    return syntax;
}

}  // namespace zmtr::mp4
