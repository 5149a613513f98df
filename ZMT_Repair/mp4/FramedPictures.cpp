#include "FramedPictures.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// Stuffing at a picture's end can be cut off without changing what it decodes to: sound after
// the picture begins at most this far after the shortest length that decodes to the picture.
constexpr std::uint64_t kStuffingBytes = 8;
// No picture is shorter; one that decodes to the same as the whole from fewer bytes was not decoded.
constexpr std::uint64_t kSmallestPicture = 8;
// Picture clocks are counted on in this many ticks before their order counts wrap.
constexpr std::uint32_t kOrderRange = 1u << 31;

}  // namespace

FramedPictures::FramedPictures(InputFile& file, std::unique_ptr<PictureSyntax> syntax, const AVCodecParameters& video,
                               std::uint64_t dataEnd, std::uint64_t largest,
                               std::function<bool(std::uint64_t, std::uint64_t)> soundFits, bool soundHasSyntax)
    : file_(file), syntax_(std::move(syntax)), trial_(video), dataEnd_(dataEnd), largest_(largest),
      soundFits_(std::move(soundFits)), soundHasSyntax_(soundHasSyntax) {
    for (auto& [asked, answer] : answers_) asked = UINT64_MAX;
}

bool FramedPictures::startsAt(std::uint64_t offset) {
    return offset == dataEnd_ || syntax_->pictureAt(file_, offset, dataEnd_).has_value();
}

std::optional<AccessUnit> FramedPictures::at(std::uint64_t offset, bool learning) {
    const auto cached = std::find_if(answers_.begin(), answers_.end(), [&](const auto& answer) { return answer.first == offset; });
    std::optional<Found> found;
    if (cached != answers_.end()) {
        found = cached->second;
    } else {
        found = find(offset);
        answers_[nextAnswer_++ % answers_.size()] = {offset, found};
    }
    if (!found) return std::nullopt;
    AccessUnit unit;
    unit.offset = offset;
    unit.size = found->size;
    unit.whole = found->whole;
    unit.firstSlice = factsOf(found->head);
    if (learning) learn(offset, *found);
    return unit;
}

std::int64_t FramedPictures::shownAt(const PictureClock& clock) const {
    std::int64_t seconds = clock.anchor ? clock.groupSeconds.value_or(seconds_) : secondsBefore_;
    seconds += clock.secondsAhead;
    return seconds * clock.ticksPerSecond + clock.tick;
}

NalFacts FramedPictures::factsOf(const PictureHead& head) const {
    NalFacts facts;
    facts.role = NalFacts::Role::Slice;
    facts.firstSliceOfPicture = true;
    facts.key = head.key;
    if (!head.clock) {
        facts.resetsOrder = head.key;  // shown in decoding order
        return facts;
    }
    // Shown by their clock, which runs on across key pictures: B-VOPs after a key picture may
    // be shown before it, and cannot be decoded when decoding starts at it.
    const std::int64_t shown = shownAt(*head.clock);
    facts.hasOrderLsb = true;
    facts.orderLsb = static_cast<std::uint32_t>(shown % kOrderRange);
    facts.maxOrderLsb = kOrderRange;
    facts.anchorsOrder = head.clock->anchor;
    facts.skippedAfterRandomAccess = !head.clock->anchor && shown < lastKeyShownAt_;
    return facts;
}

void FramedPictures::learn(std::uint64_t offset, const Found& found) {
    const PictureHead& head = found.head;
    if (head.clock && head.clock->anchor) {
        const std::int64_t shown = shownAt(*head.clock);
        secondsBefore_ = head.clock->groupSeconds.value_or(seconds_);
        seconds_ = secondsBefore_ + head.clock->secondsAhead;
        if (head.key) lastKeyShownAt_ = shown;
    }
    if (head.standsAlone) {
        anchors_.push_back({offset, found.size});
        if (anchors_.size() > 2) anchors_.erase(anchors_.begin());
    }
}

std::optional<std::uint64_t> FramedPictures::picturesOf(std::uint64_t offset, std::uint64_t size, const PictureHead& head) {
    if (head.standsAlone) return trial_.picturesOf(file_, {offset, size});
    return trial_.picturesOf(file_, {offset, size}, anchors_);
}

std::optional<FramedPictures::Found> FramedPictures::find(std::uint64_t offset) {
    const auto head = syntax_->pictureAt(file_, offset, dataEnd_);
    if (!head) return std::nullopt;
    Found found{*head, head->size, !head->cut};
    if (head->size > 0) return found;
    const std::uint64_t limit = std::min(dataEnd_, offset + largest_);
    const std::uint64_t next = syntax_->nextStart(file_, offset, limit);
    if (next == limit && limit < dataEnd_) return std::nullopt;  // longer than any picture
    if (!head->standsAlone && anchors_.empty()) {
        found.size = next - offset;  // nothing to decode it against: up to what comes next
        return found;
    }
    const auto whole = picturesOf(offset, next - offset, *head);
    if (!whole) {
        if (next < dataEnd_) return std::nullopt;
        found.size = next - offset;  // cut inside it
        found.whole = false;
        return found;
    }
    found.size = endBefore(offset, next, *head, *whole) - offset;
    return found;
}

std::uint64_t FramedPictures::endBefore(std::uint64_t offset, std::uint64_t next, const PictureHead& head,
                                        std::uint64_t whole) {
    // The decoders take bytes after a picture for none of theirs; bytes of its own they miss:
    // when one byte less does not change what it decodes to, something else follows it.
    auto same = [&](std::uint64_t size) { return picturesOf(offset, size, head) == whole; };
    if (next - offset <= 1 || !same(next - offset - 1)) return next;
    std::uint64_t low = 1, high = next - offset - 1;  // the shortest length that decodes to `whole` lies in [low, high]
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (same(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    if (low >= kSmallestPicture) {
        const std::uint64_t shortest = offset + low;
        for (std::uint64_t end = shortest; end < next && end <= shortest + kStuffingBytes; ++end) {
            if (soundFits_(end, next)) return end;
        }
        return next;
    }
    // The decoder skipped it (a B-VOP whose anchors do not fit it): only sound with a syntax
    // of its own tells where the picture ends.
    if (!soundHasSyntax_) return next;
    for (std::uint64_t end = offset + kSmallestPicture; end < next; ++end) {
        if (soundFits_(end, next)) return end;
    }
    return next;
}

}  // namespace zmtr::mp4
