/*
 * Reads HEVC NAL units just far enough to tell where pictures begin, which are keys and how they
 * are ordered. Sequence and picture parameter sets must be learned first, the sequence before the
 * pictures that name it, because a slice header cannot be parsed without the field widths and
 * flags they hold. Inspection then goes from the two-byte unit header to a role, and for slices on
 * through picture set to sequence set. A unit that cannot be interpreted mostly comes back with
 * default facts.
 */
#include "HevcSyntax.h"

#include "RbspBits.h"

namespace zmtr::mp4 {
namespace {

enum : int {
    kRadlN = 6, kRaslN = 8, kRaslR = 9, kBlaWLp = 16, kIdrWRadl = 19, kIdrNLp = 20, kCra = 21,
    kIrapLast = 23, kVps = 32, kSps = 33, kPps = 34, kDelimiter = 35, kEndOfSequence = 36,
    kEndOfBitstream = 37, kFiller = 38, kPrefixSei = 39, kSuffixSei = 40,
};

// Types 10 to 15 and 22 to 23 are reserved, so they are not parsed as slices, although isIrap
// accepts 22 and 23.
bool isSliceType(int type) { return type <= kRaslR || (type >= kBlaWLp && type <= kCra); }
bool isIrap(int type) { return type >= kBlaWLp && type <= kIrapLast; }

// profile_tier_level( 1, maxSubLayersMinus1 )
void skipProfileTierLevel(RbspBits& bits, int maxSubLayersMinus1) {
    bits.skip(88);  // general profile space, tier, idc, compatibility flags and constraint flags
    bits.skip(8);   // general level
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = bits.flag();
        levelPresent[i] = bits.flag();
    }
    // The presence flags are padded to eight pairs once there is any sub-layer: with a value of 2,
    // two pairs are read and six skipped, 16 bits in all. With 0 there is no padding.
    if (maxSubLayersMinus1 > 0) {
        for (int i = maxSubLayersMinus1; i < 8; ++i) bits.skip(2);
    }
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i]) bits.skip(88);
        if (levelPresent[i]) bits.skip(8);
    }
}

}  // namespace

// Returns true only if a set was stored. A video parameter set therefore gives false, as does any
// layer but the base one. Bytes 0x42 0x01, for example, give type 33 and layer 0.
bool HevcSyntax::learnParameterSet(std::span<const std::uint8_t> nal) {
    if (nal.size() < 3 || (nal[0] & 0x80)) return false;
    const int type = (nal[0] >> 1) & 0x3f;
    const int layer = ((nal[0] & 1) << 5) | (nal[1] >> 3);
    if (layer != 0) return false;
    if (type == kSps) return learnSequence(nal.subspan(2));
    if (type == kPps) return learnPicture(nal.subspan(2));
    return false;
}

bool HevcSyntax::learnSequence(std::span<const std::uint8_t> payload) {
    RbspBits bits(payload);
    bits.skip(4);  // video parameter set id
    const int maxSubLayersMinus1 = static_cast<int>(bits.bits(3));
    bits.skip(1);
    if (maxSubLayersMinus1 > 6) return false;
    skipProfileTierLevel(bits, maxSubLayersMinus1);
    const std::uint32_t id = bits.ue();
    Sequence sequence;
    const std::uint32_t chromaFormat = bits.ue();
    if (chromaFormat == 3) sequence.separateColourPlanes = bits.flag();
    bits.ue();  // width
    bits.ue();  // height
    if (bits.flag()) {
        for (int i = 0; i < 4; ++i) bits.ue();  // conformance window
    }
    bits.ue();  // luma bit depth
    bits.ue();  // chroma bit depth
    const std::uint32_t lsbBitsMinus4 = bits.ue();
    // Nothing is stored before this check, so a damaged set leaves an earlier one with the same id
    // in place. The last limit keeps the order count field at 4 to 16 bits.
    if (!bits.ok() || id > 15 || chromaFormat > 3 || lsbBitsMinus4 > 12) return false;
    sequence.orderLsbBits = static_cast<int>(lsbBitsMinus4) + 4;
    sequences_[id] = sequence;
    return true;
}

bool HevcSyntax::learnPicture(std::span<const std::uint8_t> payload) {
    RbspBits bits(payload);
    const std::uint32_t id = bits.ue();
    Picture picture;
    picture.sequenceId = bits.ue();
    picture.dependentSlices = bits.flag();
    picture.outputFlagPresent = bits.flag();
    picture.extraHeaderBits = static_cast<int>(bits.bits(3));
    // Refusing a picture set whose sequence is unknown is what lets inspectSlice look the sequence
    // up with at().
    if (!bits.ok() || id > 63 || !sequences_.contains(picture.sequenceId)) return false;
    pictures_[id] = picture;
    return true;
}

NalFacts HevcSyntax::inspect(std::span<const std::uint8_t> head, std::size_t nalSize) const {
    NalFacts facts;
    if (head.size() < 2 || nalSize < 2 || (head[0] & 0x80)) return facts;
    const int type = (head[0] >> 1) & 0x3f;
    const int layer = ((head[0] & 1) << 5) | (head[1] >> 3);
    const int temporalIdPlus1 = head[1] & 7;
    if (temporalIdPlus1 == 0) return facts;
    using Role = NalFacts::Role;
    if (layer != 0) {
        if (layer != 63) facts.role = Role::Trailing;  // a further layer of the same access unit
        return facts;
    }
    if (isSliceType(type)) return inspectSlice(head.subspan(2), type, temporalIdPlus1 - 1);
    switch (type) {
    case kVps:
    case kSps:
    case kPps:
        facts.role = Role::Leading;
        facts.parameterSet = type != kVps;
        break;
    case kDelimiter:
    case kPrefixSei:
    // Reserved types 41 to 44 and unspecified types 48 to 55 may open an access unit, as a prefix
    // SEI does.
    case 41: case 42: case 43: case 44:
    case 48: case 49: case 50: case 51: case 52: case 53: case 54: case 55:
        facts.role = Role::Leading;
        break;
    case kEndOfSequence:
    case kEndOfBitstream:
    case kFiller:
    case kSuffixSei:
        facts.role = Role::Trailing;
        break;
    default:
        break;
    }
    return facts;
}

NalFacts HevcSyntax::inspectSlice(std::span<const std::uint8_t> payload, int type, int temporalId) const {
    NalFacts facts;
    // The standard requires temporal id 0 for these pictures, so another value means this is not a
    // real slice.
    if (isIrap(type) && temporalId != 0) return facts;
    RbspBits bits(payload);
    const bool first = bits.flag();
    if (isIrap(type)) bits.skip(1);  // no_output_of_prior_pics_flag
    const auto picture = pictures_.find(bits.ue());
    if (!bits.ok() || picture == pictures_.end()) return facts;
    facts.role = NalFacts::Role::Slice;
    facts.firstSliceOfPicture = first;
    facts.key = isIrap(type);
    // RASL pictures may refer to pictures before the random access point, so they cannot be
    // decoded when starting there.
    facts.skippedAfterRandomAccess = type == kRaslN || type == kRaslR;
    if (!first) return facts;
    const Sequence& sequence = sequences_.at(picture->second.sequenceId);
    bits.skip(picture->second.extraHeaderBits);
    const std::uint32_t sliceType = bits.ue();
    if (picture->second.outputFlagPresent) bits.skip(1);
    if (sequence.separateColourPlanes) bits.skip(2);
    const bool idr = type == kIdrWRadl || type == kIdrNLp;
    facts.hasOrderLsb = true;
    facts.maxOrderLsb = 1u << sequence.orderLsbBits;
    // An IDR slice header has no order count field. For others, a width of 8 bits gives a modulus
    // of 256.
    if (!idr) facts.orderLsb = bits.bits(sequence.orderLsbBits);
    if (!bits.ok() || sliceType > 2) {
        facts.role = NalFacts::Role::Invalid;
        return facts;
    }
    // IDR and BLA start a coded video sequence; a CRA does so only at the start, which the caller knows.
    facts.resetsOrder = idr || (type >= kBlaWLp && type < kIdrWRadl);
    const bool subLayerNonReference = type <= 14 && type % 2 == 0;
    const bool leading = type >= kRadlN && type <= kRaslR;
    // Type 1 at temporal id 0 anchors later order counts; type 0, a sub-layer non-reference
    // picture, and the leading types 6 to 9 do not.
    facts.anchorsOrder = temporalId == 0 && !subLayerNonReference && !leading;
    return facts;
}

}  // namespace zmtr::mp4
