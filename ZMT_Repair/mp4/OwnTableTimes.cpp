#include "OwnTableTimes.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>

namespace zmtr::mp4 {
namespace {

// A step or composition offset longer than this is not a recording's.
constexpr std::uint64_t kLongestStepSeconds = 60;
// How many samples on from the last one found a picture's size is looked for: damage before it
// may have taken that many pictures with it.
constexpr std::size_t kSizeSearch = 1024;
// A table that counts this many times more samples than the scan saw is not the recording's.
constexpr std::uint64_t kMostSamplesPerPicture = 4;

std::uint64_t sampleCount(const TrackTables& tables) {
    if (tables.constantSize == 0 && !tables.sizes.empty()) return tables.sizes.size();
    if (tables.constantSize != 0) return tables.sizeCount;
    return tables.timedSamples();
}

// The table's sample of each picture, found by its size; -1 where none is.
std::vector<std::int64_t> matchBySize(const std::vector<VideoSample>& video, const TrackTables& tables) {
    std::vector<std::int64_t> sample(video.size(), -1);
    if (tables.constantSize != 0) return sample;
    const std::vector<std::uint32_t>& sizes = tables.sizes;
    std::size_t next = 0;
    for (std::size_t p = 0; p < video.size(); ++p) {
        const std::size_t end = std::min(sizes.size(), next + kSizeSearch);
        for (std::size_t t = next; t < end; ++t) {
            if (sizes[t] != video[p].size) continue;
            // One size may come again; the picture after it, where it follows straight on, tells.
            const bool followed = p + 1 < video.size() && video[p + 1].slot == video[p].slot + 1 && t + 1 < sizes.size();
            if (followed && sizes[t + 1] != video[p + 1].size) continue;
            sample[p] = static_cast<std::int64_t>(t);
            next = t + 1;
            break;
        }
    }
    return sample;
}

// The pictures no size found, placed by their distance from one that was: the scan counts every
// picture it passes, so between two found ones the places agree with the table where nothing
// was lost. Without any found, the places are the samples when the scan saw as many pictures
// as the table counts and stepped over nothing.
void matchByPlace(const SampleIndex& index, std::uint64_t count, std::vector<std::int64_t>& sample) {
    const std::vector<VideoSample>& video = index.video;
    std::vector<std::optional<std::size_t>> nextFound(video.size());
    std::optional<std::size_t> found;
    for (std::size_t p = video.size(); p-- > 0;) {
        nextFound[p] = found;
        if (sample[p] >= 0) found = p;
    }
    const bool undamaged = index.skippedBytes == 0 && index.resumptions.empty() &&
                           static_cast<std::uint64_t>(index.picturesSeen) == count;
    std::optional<std::size_t> before;
    for (std::size_t p = 0; p < video.size(); ++p) {
        if (sample[p] >= 0) {
            before = p;
            continue;
        }
        std::int64_t place = -1;
        if (before) {
            place = sample[*before] + (video[p].slot - video[*before].slot);
        } else if (nextFound[p]) {
            place = sample[*nextFound[p]] - (video[*nextFound[p]].slot - video[p].slot);
        } else if (undamaged) {
            place = video[p].slot;
        }
        const bool beforeNext = !nextFound[p] || place < sample[*nextFound[p]];
        if (place >= 0 && static_cast<std::uint64_t>(place) < count && beforeNext) sample[p] = place;
    }
}

// True when the samples rise and, where the pictures carry an order, the tables show those of
// each sequence in that order: else the times are not these pictures'.
bool consistent(const std::vector<VideoSample>& video, const std::vector<std::int64_t>& sample,
                const std::vector<std::int64_t>& shown, bool ordered) {
    for (std::size_t p = 0; p < video.size(); ++p) {
        if (sample[p] < 0 || (p > 0 && sample[p] <= sample[p - 1])) return false;
    }
    if (!ordered) return true;
    std::map<std::uint32_t, std::vector<std::size_t>> sequences;
    for (std::size_t p = 0; p < video.size(); ++p) sequences[video[p].order.sequence].push_back(p);
    for (auto& [sequence, pictures] : sequences) {
        std::sort(pictures.begin(), pictures.end(),
                  [&](std::size_t a, std::size_t b) { return video[a].order.count < video[b].order.count; });
        for (std::size_t i = 1; i < pictures.size(); ++i) {
            if (shown[pictures[i]] <= shown[pictures[i - 1]]) return false;
        }
    }
    return true;
}

}  // namespace

OwnTimes keepOwnTimes(SampleIndex& index, const TrackTables& tables, bool ordered) {
    OwnTimes result;
    std::vector<VideoSample>& video = index.video;
    result.pictures = video.size();
    const std::uint64_t count = sampleCount(tables);
    const auto seen = static_cast<std::uint64_t>(std::max<std::int64_t>(index.picturesSeen, 1));
    if (video.empty() || tables.timescale == 0 || count == 0 || count > kMostSamplesPerPicture * seen) return result;
    const auto longest = static_cast<std::uint32_t>(std::min<std::uint64_t>(kLongestStepSeconds * tables.timescale, INT32_MAX));
    const std::vector<std::int64_t> decoding = tables.decodingTimes(count, longest);
    const std::vector<std::int32_t> offsets = tables.offsetsOf(count, longest);
    if (decoding.empty() || offsets.empty()) return result;

    std::vector<std::int64_t> sample = matchBySize(video, tables);
    matchByPlace(index, count, sample);
    // The time line the edits make: the first edit's media time shown at the end of the empty ones.
    const std::int64_t shift = tables.editDelay - tables.editMediaTime;
    std::vector<std::int64_t> shown(video.size(), 0);
    for (std::size_t p = 0; p < video.size(); ++p) {
        if (sample[p] >= 0) {
            const auto t = static_cast<std::size_t>(sample[p]);
            shown[p] = decoding[t] + offsets[t] + shift;
        }
    }
    if (!consistent(video, sample, shown, ordered)) return result;

    index.tableTimes.clear();
    for (std::size_t p = 0; p < video.size(); ++p) {
        const auto t = static_cast<std::size_t>(sample[p]);
        index.tableTimes.push_back({decoding[t] + shift, shown[p], 0});
        if (static_cast<std::uint64_t>(sample[p]) >= tables.timedSamples()) ++result.pastTable;
    }
    // Each picture lasts until the next one is shown, as the recorder wrote them; the last one
    // as long as the table's last step.
    std::vector<std::size_t> inOrderShown(video.size());
    std::iota(inOrderShown.begin(), inOrderShown.end(), std::size_t{0});
    std::sort(inOrderShown.begin(), inOrderShown.end(), [&](std::size_t a, std::size_t b) { return shown[a] < shown[b]; });
    for (std::size_t i = 0; i + 1 < inOrderShown.size(); ++i) {
        index.tableTimes[inOrderShown[i]].duration = shown[inOrderShown[i + 1]] - shown[inOrderShown[i]];
    }
    index.tableTimes[inOrderShown.back()].duration = decoding[count] - decoding[count - 1];
    result.kept = true;

    // The key pictures as stss names them, where it names every one the data shows as one.
    if (tables.syncSamples) {
        const std::set<std::uint32_t> sync(tables.syncSamples->begin(), tables.syncSamples->end());
        bool namesAll = true;
        for (std::size_t p = 0; p < video.size(); ++p) {
            if (video[p].key && !sync.contains(static_cast<std::uint32_t>(sample[p] + 1))) namesAll = false;
        }
        if (namesAll) {
            for (std::size_t p = 0; p < video.size(); ++p) video[p].key = sync.contains(static_cast<std::uint32_t>(sample[p] + 1));
            result.syncSamples = true;
        }
    }
    return result;
}

bool keepOwnSoundDurations(SampleIndex& index, const TrackTables& tables) {
    if (tables.constantSize != 0 || tables.sizes.empty() || tables.timescale == 0) return false;
    const auto longest = static_cast<std::uint32_t>(std::min<std::uint64_t>(kLongestStepSeconds * tables.timescale, INT32_MAX));
    const std::vector<std::int64_t> decoding = tables.decodingTimes(tables.sizes.size(), longest);
    if (decoding.empty()) return false;
    // Each sample found again among the table's by its size, in order, past those left out before it.
    std::vector<std::pair<AudioSample*, std::size_t>> found;
    std::size_t next = 0;
    for (AudioSample& sample : index.audio) {
        if (sample.track != 0) continue;
        next += sample.framesLostBefore;
        const std::size_t end = std::min(tables.sizes.size(), next + kSizeSearch);
        const auto at = std::find(tables.sizes.begin() + static_cast<std::ptrdiff_t>(std::min(next, end)),
                                  tables.sizes.begin() + static_cast<std::ptrdiff_t>(end), sample.size);
        if (at == tables.sizes.begin() + static_cast<std::ptrdiff_t>(end)) return false;
        const auto t = static_cast<std::size_t>(at - tables.sizes.begin());
        found.emplace_back(&sample, t);
        next = t + 1;
    }
    for (const auto& [sample, t] : found) sample->duration = decoding[t + 1] - decoding[t];
    return !found.empty();
}

}  // namespace zmtr::mp4
