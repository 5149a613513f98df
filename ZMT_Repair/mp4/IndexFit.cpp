#include "IndexFit.h"

#include "AacFrames.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// Samples checked in each track: its first and last ones, and some spread between them.
constexpr std::size_t kEndsChecked = 8;
constexpr std::size_t kSpreadChecked = 48;

std::vector<std::size_t> samplesToCheck(std::size_t count) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < std::min(count, kEndsChecked); ++i) chosen.push_back(i);
    for (std::size_t i = 1; i <= kSpreadChecked && count > 0; ++i) chosen.push_back(count * i / (kSpreadChecked + 1));
    for (std::size_t i = count > kEndsChecked ? count - kEndsChecked : 0; i < count; ++i) chosen.push_back(i);
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
}

}  // namespace

std::optional<NalFacts> pictureAt(InputFile& file, const NalSyntax& syntax, int nalLengthSize, std::uint32_t largest,
                                  const SamplePlace& place) {
    if (place.size > largest) return std::nullopt;
    const auto lengthSize = static_cast<std::uint64_t>(nalLengthSize);
    std::uint64_t at = place.offset;
    const std::uint64_t end = place.offset + place.size;
    const std::size_t headSize = static_cast<std::size_t>(lengthSize) + NalSyntax::headBytes;
    std::optional<NalFacts> firstSlice;
    while (at < end) {
        if (end - at <= lengthSize) return std::nullopt;
        // Served from the read-ahead window: a search tries this at every offset of a stretch.
        const auto head = file.view(at, static_cast<std::size_t>(std::min<std::uint64_t>(headSize, end - at)));
        if (head.size() <= lengthSize) return std::nullopt;
        std::uint64_t length = 0;
        for (std::uint64_t i = 0; i < lengthSize; ++i) length = (length << 8) | head[static_cast<std::size_t>(i)];
        if (length == 0 || length > end - at - lengthSize) return std::nullopt;
        const auto body = head.subspan(static_cast<std::size_t>(lengthSize),
                                       std::min<std::size_t>(head.size() - static_cast<std::size_t>(lengthSize), static_cast<std::size_t>(length)));
        const NalFacts facts = syntax.inspect(body, static_cast<std::size_t>(length));
        if (facts.role == NalFacts::Role::Invalid) return std::nullopt;
        if (facts.role == NalFacts::Role::Slice && !firstSlice) firstSlice = facts;
        at += lengthSize + length;
    }
    return firstSlice;
}

namespace {

bool isAacFrame(InputFile& file, AacFrames& frames, const SamplePlace& place) {
    if (place.size == 0 || place.size > frames.largestFrame()) return false;
    std::vector<std::uint8_t> bytes(place.size);
    if (file.readAt(place.offset, bytes.data(), bytes.size()) != bytes.size()) return false;
    return frames.isOneFrame(bytes);
}

class TrackCheck {
public:
    TrackCheck(InputFile& file, const MovieBox& movie) : file_(file), movie_(movie.box) {
        const std::vector<BoxHeader> boxes = topLevelBoxes(file);
        const auto data = std::find_if(boxes.begin(), boxes.end(), [](const BoxHeader& box) { return box.type == "mdat"; });
        if (data != boxes.end()) dataStart_ = data->payloadOffset();
        // The file ends inside its media data: samples placed after its end are lost, not misplaced.
        cut_ = !boxes.empty() && boxes.back().type == "mdat" && boxes.back().runsPastEnd;
    }

    // True when the tables of `tables` place their samples where `isSample` finds them: the
    // last sample checked fits, and most of the others do.
    template <typename IsSample>
    bool fits(const TrackTables& tables, IsSample isSample) const {
        if (tables.timedSamples() != tables.sizeCount) return false;
        const std::vector<SamplePlace> places = tables.places();
        if (places.empty()) return tables.sizeCount == 0;
        std::size_t checked = 0, failed = 0;
        bool lastFits = true;
        for (const std::size_t i : samplesToCheck(places.size())) {
            const SamplePlace& place = places[i];
            const std::uint64_t end = place.offset + place.size;
            if (cut_ && end > file_.size()) continue;  // lost with the end of the file
            const bool inside = place.size > 0 && place.offset >= dataStart_ && end <= file_.size() &&
                                (end <= movie_.offset || place.offset >= movie_.end());
            lastFits = inside && isSample(place);
            ++checked;
            if (!lastFits) ++failed;
        }
        return checked == 0 || (lastFits && failed * 2 <= checked);
    }

private:
    InputFile& file_;
    BoxHeader movie_;
    std::uint64_t dataStart_ = 0;
    bool cut_ = false;
};

}  // namespace

bool indexFitsData(InputFile& file, const OwnIndexReference& model, const MovieBox& movie) {
    const TrackCheck check(file, movie);
    int nalLengthSize = 0;
    const std::unique_ptr<NalSyntax> syntax = model.makeSyntax(nalLengthSize);
    if (!check.fits(model.videoTables(), [&](const SamplePlace& place) {
            return pictureAt(file, *syntax, nalLengthSize, model.video().largestSample, place).has_value();
        })) {
        return false;
    }
    const TrackTables* sound = model.audioTables();
    if (!sound) return true;
    if (model.audioKind() == AudioKind::Aac) {
        AacFrames frames(*model.audio().parameters);
        return check.fits(*sound, [&](const SamplePlace& place) { return isAacFrame(file, frames, place); });
    }
    return check.fits(*sound, [](const SamplePlace&) { return true; });
}

}  // namespace zmtr::mp4
