/*
 * Tests whether the byte range a table gives for a sample really holds a picture or sound frame of
 * the model's codec. The constructor picks one way to read pictures, NAL units or a frame syntax,
 * and a sound checker where the codec has one; the later calls branch on which of these exists.
 * For NAL units both picture tests go through firstSlice: pictureAt has it walk the sample to its
 * end, referredTo lets it stop at the first slice.
 */
#include "SamplePictures.h"

#include "BigEndian.h"
#include "RepairTypes.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// A framed picture may be followed by this much stuffing inside its sample.
constexpr std::uint64_t kStuffingBytes = 64;

}  // namespace

SamplePictures::SamplePictures(InputFile& file, const ReferenceRecording& model)
    : file_(file), largest_(model.video().largestSample) {
    // makeSyntax also fills nalLengthSize_, which firstSlice needs to step from unit to unit.
    if (model.hasNalUnits()) {
        nal_ = model.makeSyntax(nalLengthSize_);
    } else {
        framed_ = makePictureSyntax(*model.video().parameters, largest_);
    }
    if (!nal_ && !framed_) throw Unrecoverable(repairprotocol::reason::kNothingPlayable, "The video set-up cannot be read.");
    // With any other kind of sound both checkers stay empty, and soundAt then accepts every place.
    if (model.audioKind() == AudioKind::Aac) aac_.emplace(*model.audio().parameters);
    if (model.audioKind() == AudioKind::SyncFrames) syncFrames_ = makeSyncFrames(*model.audio().parameters);
}

// Hops from length field to length field. With 4-byte lengths, a 100-byte sample may hold a unit
// of 20 (24 with its length) and one of 72 (76), which ends exactly at 100; a second length of 80
// would overrun and gives none. A sample whose units are all valid but hold no slice gives none
// too.
std::optional<NalFacts> SamplePictures::firstSlice(const SamplePlace& place, bool whole) {
    const auto lengthSize = static_cast<std::uint64_t>(nalLengthSize_);
    const std::uint64_t end = place.offset + place.size;
    const std::size_t headSize = static_cast<std::size_t>(lengthSize) + NalSyntax::headBytes;
    std::optional<NalFacts> slice;
    for (std::uint64_t at = place.offset; at < end;) {
        // Also keeps the subtraction in the length test below from wrapping.
        if (end - at <= lengthSize) return std::nullopt;
        // Served from the read-ahead window: a search tries this at every offset of a stretch.
        const auto head = file_.view(at, static_cast<std::size_t>(std::min<std::uint64_t>(headSize, end - at)));
        if (head.size() <= lengthSize) return std::nullopt;
        const std::uint64_t length = bigEndian(head.data(), static_cast<std::size_t>(lengthSize));
        if (length == 0 || length > end - at - lengthSize) return std::nullopt;
        const auto body = head.subspan(static_cast<std::size_t>(lengthSize),
                                       std::min<std::size_t>(head.size() - static_cast<std::size_t>(lengthSize), static_cast<std::size_t>(length)));
        // The body is only the start of the unit, so its full length is passed beside it.
        const NalFacts facts = nal_->inspect(body, static_cast<std::size_t>(length));
        if (facts.role == NalFacts::Role::Invalid) return std::nullopt;
        if (facts.role == NalFacts::Role::Slice && !slice) {
            slice = facts;
            if (!whole) return slice;
        }
        at += lengthSize + length;
    }
    return slice;
}

std::optional<NalFacts> SamplePictures::pictureAt(const SamplePlace& place) {
    if (place.size == 0 || place.size > largest_ || place.offset + place.size > file_.size()) return std::nullopt;
    if (nal_) return firstSlice(place, true);
    const std::uint64_t end = place.offset + place.size;
    const auto head = framed_->pictureAt(file_, place.offset, end);
    // Of a 1000-byte sample, a picture of 950 leaves 50 bytes and passes; one of 930 leaves 70,
    // over the limit, and does not. A picture size of 0 skips that limit.
    if (!head || head->cut || head->size > place.size || (head->size != 0 && place.size - head->size > kStuffingBytes)) {
        return std::nullopt;
    }
    // Without NAL units, pictures are shown in decoding order as far as these facts go; where a
    // clock reorders them, the tables' composition offsets say when each one is shown.
    NalFacts facts;
    facts.role = NalFacts::Role::Slice;
    facts.firstSliceOfPicture = true;
    facts.key = head->key;
    facts.resetsOrder = head->key;
    facts.anchorsOrder = !head->clock || head->clock->anchor;
    return facts;
}

bool SamplePictures::referredTo(const SamplePlace& place) {
    if (nal_) {
        // Reads no further than the first slice, so damage after it does not matter; when no slice
        // is found, the picture counts as referred to.
        const auto slice = firstSlice(place, false);
        return !slice || slice->anchorsOrder;
    }
    const auto head = framed_->pictureAt(file_, place.offset, place.offset + place.size);
    return !head || (!head->key && (!head->clock || head->clock->anchor));
}

bool SamplePictures::soundAt(const SamplePlace& place) {
    if (aac_) {
        if (place.size == 0 || place.size > aac_->largestFrame()) return false;
        return aac_->isOneFrame(file_.view(place.offset, place.size));
    }
    if (syncFrames_) {
        const auto frame = syncFrames_->frameAt(file_.view(place.offset, std::min<std::size_t>(place.size, syncFrames_->largestFrame())));
        // Unlike AAC, where the whole sample must be one frame, bytes may follow the sync frame
        // here.
        return frame && frame->size <= place.size;
    }
    return true;
}

}  // namespace zmtr::mp4
