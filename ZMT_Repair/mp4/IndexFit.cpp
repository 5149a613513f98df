#include "IndexFit.h"

#include "SamplePictures.h"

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
    SamplePictures samples(file, model);
    if (!check.fits(model.videoTables(), [&](const SamplePlace& place) { return samples.pictureAt(place).has_value(); })) {
        return false;
    }
    const TrackTables* sound = model.audioTables();
    return !sound || check.fits(*sound, [&](const SamplePlace& place) { return samples.soundAt(place); });
}

}  // namespace zmtr::mp4
