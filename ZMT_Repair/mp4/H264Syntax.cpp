/*
 * Classifies H.264 NAL units and reads slice headers as far as the picture order count. The layout
 * of a slice header depends on parameter sets, so learnParameterSet must first store a sequence
 * set, then the picture set that refers to it; inspect looks both up by id and changes neither. A
 * slice that names an unknown picture set, or contradicts its sequence, gets facts without a slice
 * role.
 */
#include "H264Syntax.h"

#include "RbspBits.h"

namespace zmtr::mp4 {
namespace {

enum : int {
    kSliceNonIdr = 1, kSliceIdr = 5, kSei = 6, kSps = 7, kPps = 8, kDelimiter = 9,
    kEndOfSequence = 10, kEndOfStream = 11, kFiller = 12,
};

// Profiles whose sequence set carries chroma format, bit depths and scaling lists. A wrong answer
// here would shift every field read after them.
bool hasChromaFormatFields(std::uint32_t profile) {
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        return true;
    default:
        return false;
    }
}

// Only moves the reader past the list. Once a delta brings `next` to 0, no more are coded: a first
// delta of -8 gives (8 - 8 + 256) % 256 = 0, and the remaining rounds read nothing.
void skipScalingList(RbspBits& bits, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && bits.ok(); ++j) {
        if (next != 0) next = (last + bits.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

}  // namespace

bool H264Syntax::learnParameterSet(std::span<const std::uint8_t> nal) {
    if (nal.size() < 2 || (nal[0] & 0x80)) return false;
    const int type = nal[0] & 0x1f;
    if (type == kSps) return learnSequence(nal.subspan(1));
    if (type == kPps) return learnPicture(nal.subspan(1));
    return false;
}

bool H264Syntax::learnSequence(std::span<const std::uint8_t> payload) {
    RbspBits bits(payload);
    const std::uint32_t profile = bits.bits(8);
    bits.skip(16);  // constraint flags, level
    const std::uint32_t id = bits.ue();
    Sequence sequence;
    if (hasChromaFormatFields(profile)) {
        const std::uint32_t chromaFormat = bits.ue();
        // Kept because each slice header then holds two more bits, the colour plane, before
        // frame_num.
        if (chromaFormat == 3) sequence.separateColourPlanes = bits.flag();
        bits.ue();      // luma bit depth
        bits.ue();      // chroma bit depth
        bits.skip(1);   // transform bypass
        if (bits.flag()) {
            const int lists = chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists && bits.ok(); ++i) {
                if (bits.flag()) skipScalingList(bits, i < 6 ? 16 : 64);
            }
        }
    }
    // Coded as the width minus 4: a coded 0 means 4 bits, and 12 gives the largest width accepted
    // below, 16.
    sequence.frameNumBits = static_cast<int>(bits.ue()) + 4;
    sequence.orderType = static_cast<int>(bits.ue());
    if (sequence.orderType == 0) {
        sequence.orderLsbBits = static_cast<int>(bits.ue()) + 4;
    } else if (sequence.orderType == 1) {
        bits.skip(1);
        bits.se();
        bits.se();
        const std::uint32_t cycle = bits.ue();
        if (cycle > 255) return false;
        for (std::uint32_t i = 0; i < cycle && bits.ok(); ++i) bits.se();
    }
    bits.ue();      // reference frames
    bits.skip(1);   // gaps in frame_num allowed
    const std::uint32_t widthMbs = bits.ue() + 1;
    const std::uint32_t heightUnits = bits.ue() + 1;
    sequence.framesOnly = bits.flag();
    // Nothing is stored before this point, so a rejected set leaves an earlier one with the same
    // id in place.
    if (!bits.ok() || id > 31 || sequence.frameNumBits > 16 || sequence.orderType > 2 || sequence.orderLsbBits > 16 ||
        widthMbs > 1024 || heightUnits > 1024) {
        return false;
    }
    // Without framesOnly a height unit covers two macroblock rows: 120 × 34 × 2 gives the same
    // 8160 as 120 × 68 in a frames-only stream.
    sequence.macroblocks = widthMbs * heightUnits * (sequence.framesOnly ? 1 : 2);
    sequences_[id] = sequence;
    return true;
}

bool H264Syntax::learnPicture(std::span<const std::uint8_t> payload) {
    RbspBits bits(payload);
    const std::uint32_t id = bits.ue();
    Picture picture;
    picture.sequenceId = bits.ue();
    // Requiring a known sequence here is what lets inspectSlice use at() without a check of its
    // own.
    if (!bits.ok() || id > 255 || !sequences_.contains(picture.sequenceId)) return false;
    pictures_[id] = picture;
    return true;
}

NalFacts H264Syntax::inspect(std::span<const std::uint8_t> head, std::size_t nalSize) const {
    NalFacts facts;
    if (head.empty() || nalSize < 1 || (head[0] & 0x80)) return facts;
    const int referenceIdc = (head[0] >> 5) & 3;
    const int type = head[0] & 0x1f;
    using Role = NalFacts::Role;
    switch (type) {
    case kSliceNonIdr:
    case kSliceIdr:
        // An IDR picture is always a reference, so a reference value of 0 contradicts the type.
        if (type == kSliceIdr && referenceIdc == 0) return facts;
        return inspectSlice(head.subspan(1), type, referenceIdc);
    case kSps:
    case kPps:
        facts.role = Role::Leading;
        facts.parameterSet = true;
        break;
    case kSei:
    case kDelimiter:
        if (referenceIdc == 0) facts.role = Role::Leading;
        break;
    case kEndOfSequence:
    case kEndOfStream:
    case kFiller:
        if (referenceIdc == 0) facts.role = Role::Trailing;
        break;
    default:
        break;
    }
    return facts;
}

// The fields must be read in exactly this order, since the position of the order count depends on
// the width of each one before it.
NalFacts H264Syntax::inspectSlice(std::span<const std::uint8_t> payload, int type, int referenceIdc) const {
    NalFacts facts;
    RbspBits bits(payload);
    const std::uint32_t firstMacroblock = bits.ue();
    const std::uint32_t sliceType = bits.ue();
    const std::uint32_t pictureId = bits.ue();
    const auto picture = pictures_.find(pictureId);
    if (!bits.ok() || sliceType > 9 || picture == pictures_.end()) return facts;
    const Sequence& sequence = sequences_.at(picture->second.sequenceId);
    if (firstMacroblock >= sequence.macroblocks) return facts;
    if (type == kSliceIdr && sliceType % 5 != 2 && sliceType % 5 != 4) return facts;  // I or SI only
    if (sequence.separateColourPlanes) bits.skip(2);
    bits.skip(sequence.frameNumBits);
    // A field slice has one more bit, telling top from bottom.
    if (!sequence.framesOnly && bits.flag()) bits.skip(1);
    if (type == kSliceIdr) bits.ue();
    // The other order types send no such bits, and the order fields then stay at their defaults.
    facts.hasOrderLsb = sequence.orderType == 0;
    if (facts.hasOrderLsb) {
        facts.orderLsb = bits.bits(sequence.orderLsbBits);
        facts.maxOrderLsb = 1u << sequence.orderLsbBits;
    }
    if (!bits.ok()) return facts;
    // Set only after the last read has held, so a header cut short never passes for a slice.
    facts.role = NalFacts::Role::Slice;
    facts.firstSliceOfPicture = firstMacroblock == 0;
    facts.key = type == kSliceIdr;
    facts.resetsOrder = facts.key;
    facts.anchorsOrder = referenceIdc != 0;
    return facts;
}

}  // namespace zmtr::mp4
