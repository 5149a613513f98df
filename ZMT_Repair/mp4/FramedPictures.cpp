#include "FramedPictures.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// Stuffing at a picture's end can be cut off without the decoder noticing: sound after the
// picture begins at most this far after the shortest length that decodes.
constexpr std::uint64_t kStuffingBytes = 8;

NalFacts pictureFacts(const PictureHead& head) {
    NalFacts facts;
    facts.role = NalFacts::Role::Slice;
    facts.firstSliceOfPicture = true;
    facts.key = head.key;
    facts.resetsOrder = head.key;
    return facts;
}

}  // namespace

FramedPictures::FramedPictures(InputFile& file, std::unique_ptr<PictureSyntax> syntax, const AVCodecParameters& video,
                               std::uint64_t dataEnd, std::uint64_t largest,
                               std::function<bool(std::uint64_t, std::uint64_t)> soundFits)
    : file_(file), syntax_(std::move(syntax)), trial_(video), dataEnd_(dataEnd), largest_(largest),
      soundFits_(std::move(soundFits)) {
    for (auto& [asked, answer] : answers_) asked = UINT64_MAX;
}

bool FramedPictures::startsAt(std::uint64_t offset) {
    return offset == dataEnd_ || syntax_->pictureAt(file_, offset, dataEnd_).has_value();
}

std::optional<AccessUnit> FramedPictures::at(std::uint64_t offset, bool) {
    for (const auto& [asked, answer] : answers_) {
        if (asked == offset) return answer;
    }
    auto answer = find(offset);
    answers_[nextAnswer_++ % answers_.size()] = {offset, answer};
    return answer;
}

std::optional<AccessUnit> FramedPictures::find(std::uint64_t offset) {
    const auto head = syntax_->pictureAt(file_, offset, dataEnd_);
    if (!head) return std::nullopt;
    AccessUnit unit;
    unit.offset = offset;
    unit.firstSlice = pictureFacts(*head);
    if (head->size > 0) {
        unit.size = head->size;
        unit.whole = !head->cut;
        return unit;
    }
    const std::uint64_t limit = std::min(dataEnd_, offset + largest_);
    const std::uint64_t next = syntax_->nextStart(file_, offset, limit);
    if (next == limit && limit < dataEnd_) return std::nullopt;  // longer than any picture
    if (!trial_.decodes(file_, offset, next - offset)) {
        if (next < dataEnd_) return std::nullopt;
        unit.size = next - offset;  // cut inside it
        unit.whole = false;
        return unit;
    }
    const auto end = endBefore(offset, next);
    if (!end) return std::nullopt;
    unit.size = *end - offset;
    return unit;
}

std::optional<std::uint64_t> FramedPictures::endBefore(std::uint64_t offset, std::uint64_t next) {
    // A picture cut by a byte no longer decodes; when it still does, something else follows it.
    if (next - offset <= 1 || !trial_.decodes(file_, offset, next - offset - 1)) return next;
    std::uint64_t low = 1, high = next - offset - 1;  // the shortest length that decodes lies in [low, high]
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (trial_.decodes(file_, offset, middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    const std::uint64_t shortest = offset + low;
    for (std::uint64_t end = shortest; end < next && end <= shortest + kStuffingBytes; ++end) {
        if (soundFits_(end, next)) return end;
    }
    return next;
}

}  // namespace zmtr::mp4
