#include "TableRealignment.h"

#include "SamplePictures.h"
#include "StrictDecoder.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// How far past where the shift so far puts it a chunk is looked for.
constexpr std::uint64_t kSearchDistance = 64ull << 20;
constexpr std::uint64_t kPollInterval = 1 << 20;

struct PlacedChunk {
    const TrackTables* tables = nullptr;
    TrackTables::Chunk chunk;
    bool video = false;
    std::uint64_t offset = 0;  // where it really lies
    std::uint32_t lostBefore = 0;  // samples of its track left out right before it
};

class Realigner {
public:
    Realigner(InputFile& file, const OwnIndexReference& model, const RepairContext& context)
        : file_(file), model_(model), context_(context), samples_(file, model) {}

    std::optional<SampleIndex> run() {
        std::vector<PlacedChunk> chunks;
        if (!collect(model_.videoTables(), true, chunks)) return std::nullopt;
        if (const TrackTables* sound = model_.audioTables()) {
            if (model_.audioKind() == AudioKind::Other) return std::nullopt;
            if (!collect(*sound, false, chunks)) return std::nullopt;
        }
        std::sort(chunks.begin(), chunks.end(),
                  [](const PlacedChunk& a, const PlacedChunk& b) { return a.chunk.offset < b.chunk.offset; });
        std::uint64_t shift = 0, previousEnd = 0;
        bool droppedOne = false;  // a sample the bytes went into was left out since the last shift
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const std::uint64_t at = chunks[i].chunk.offset + shift;
            if (at < previousEnd) return std::nullopt;  // chunks that overlap: the offsets are not the file's
            if (!fits(chunks[i], at)) {
                // The bytes went into this chunk: its samples before them are where they were.
                if (const std::uint64_t before = samplesFitting(chunks[i], at); before > 0) {
                    splitAfter(chunks, i, before);
                } else if (const auto further = shiftBefore(chunks, i, at)) {
                    if (index_.firstDamage == UINT64_MAX) index_.firstDamage = at;
                    index_.skippedBytes += *further;
                    shift += *further;
                    droppedOne = false;
                    // The bytes may have been pushed into the last picture before them, inside a
                    // NAL unit whose length still fits: decoding tells.
                    if (lastPicture_) suspects_.push_back(*lastPicture_);
                } else if ((chunks[i].video || samples_.soundIsChecked()) && !droppedOne) {
                    // They went into the chunk's first sample, which no longer reads as one: it is
                    // lost, and the samples after it are looked for further on.
                    droppedOne = true;
                    if (chunks[i].video) {
                        const std::uint64_t sample = chunks[i].chunk.firstSample;
                        lost_.push_back({static_cast<std::int64_t>(sample),
                                         samples_.referredTo({at, chunks[i].tables->sizeOf(sample)})});
                        ++index_.damagedPictures;
                        ++index_.picturesSeen;
                    } else {
                        ++index_.damagedSoundFrames;
                    }
                    dropFirstSample(chunks, i);
                    --i;  // the chunk at i is looked at again (the one after it, if it is gone)
                    continue;
                } else {
                    return std::nullopt;
                }
            }
            PlacedChunk& placed = chunks[i];
            placed.offset = placed.chunk.offset + shift;
            if (placed.video) lastPicture_ = static_cast<std::int64_t>(placed.chunk.firstSample + placed.chunk.samples - 1);
            previousEnd = placed.offset + placed.tables->bytesOf(placed.chunk);
            if (previousEnd > file_.size()) return std::nullopt;
        }
        if (index_.skippedBytes == 0) return std::nullopt;  // nothing moved: not what this mends
        samplesOf(chunks);
        leaveOutDamagedPictures();
        return std::move(index_);
    }

private:
    bool collect(const TrackTables& tables, bool video, std::vector<PlacedChunk>& chunks) const {
        const std::vector<TrackTables::Chunk> found = tables.chunks();
        if (found.empty() || tables.timedSamples() != tables.sizeCount) return false;
        for (const TrackTables::Chunk& chunk : found) chunks.push_back({&tables, chunk, video, 0});
        return true;
    }

    // True when the chunk's samples are what its description says at `at`. PCM says nothing.
    bool fits(const PlacedChunk& placed, std::uint64_t at) {
        if (at + placed.tables->bytesOf(placed.chunk) > file_.size()) return false;
        return samplesFitting(placed, at) == placed.chunk.samples;
    }

    // How many of the chunk's samples, from its first, are what their description says at `at` on.
    std::uint64_t samplesFitting(const PlacedChunk& placed, std::uint64_t at) {
        const TrackTables& tables = *placed.tables;
        if (!placed.video && !samples_.soundIsChecked()) return placed.chunk.samples;
        std::uint64_t offset = at;
        for (std::uint64_t i = 0; i < placed.chunk.samples; ++i) {
            const std::uint32_t size = tables.sizeOf(placed.chunk.firstSample + i);
            const SamplePlace place{offset, size};
            if (offset + size > file_.size() || (placed.video ? !samples_.pictureAt(place) : !samples_.soundAt(place))) return i;
            offset += size;
        }
        return placed.chunk.samples;
    }

    // Makes the samples of chunk `i` from `count` on a chunk of their own, after it.
    static void splitAfter(std::vector<PlacedChunk>& chunks, std::size_t i, std::uint64_t count) {
        PlacedChunk rest = chunks[i];
        rest.chunk.offset += firstBytes(chunks[i], count);
        rest.chunk.firstSample += count;
        rest.chunk.samples -= count;
        chunks[i].chunk.samples = count;
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
    }

    // Leaves out the first sample of chunk `i`, and the chunk when nothing else is in it; the
    // next sample of its track keeps the time it stood for.
    static void dropFirstSample(std::vector<PlacedChunk>& chunks, std::size_t i) {
        PlacedChunk& placed = chunks[i];
        if (placed.chunk.samples > 1) {
            placed.chunk.offset += firstBytes(placed, 1);
            ++placed.chunk.firstSample;
            --placed.chunk.samples;
            ++placed.lostBefore;
            return;
        }
        const auto next = std::find_if(chunks.begin() + static_cast<std::ptrdiff_t>(i) + 1, chunks.end(),
                                       [&](const PlacedChunk& other) { return other.tables == placed.tables; });
        if (next != chunks.end()) next->lostBefore += placed.lostBefore + 1;
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(i));
    }

    static std::uint64_t firstBytes(const PlacedChunk& placed, std::uint64_t count) {
        std::uint64_t bytes = 0;
        for (std::uint64_t i = 0; i < count; ++i) bytes += placed.tables->sizeOf(placed.chunk.firstSample + i);
        return bytes;
    }

    // How much further on than `at` chunk `i` lies. Looked for with the next chunk of pictures
    // (telling pictures at an offset takes a few reads; sound would take a decoding each), and
    // a chunk of AAC sound must then decode there.
    std::optional<std::uint64_t> shiftBefore(const std::vector<PlacedChunk>& chunks, std::size_t i, std::uint64_t at) {
        const std::size_t probe = nextVideo(chunks, i);
        if (probe == chunks.size()) return std::nullopt;
        const std::uint64_t probeAt = at + (chunks[probe].chunk.offset - chunks[i].chunk.offset);
        const std::uint64_t limit = std::min(file_.size(), probeAt + kSearchDistance);
        std::uint64_t nextPoll = probeAt;
        for (std::uint64_t further = 1; probeAt + further < limit; ++further) {
            if (probeAt + further >= nextPoll) {
                nextPoll += kPollInterval;
                context_.throwIfStopped();
            }
            if (fits(chunks[probe], probeAt + further)) {
                if (probe != i && !fits(chunks[i], at + further)) return std::nullopt;
                return further;
            }
        }
        return std::nullopt;
    }

    static std::size_t nextVideo(const std::vector<PlacedChunk>& chunks, std::size_t from) {
        while (from < chunks.size() && !chunks[from].video) ++from;
        return from;
    }

    void samplesOf(const std::vector<PlacedChunk>& chunks) {
        PictureOrderCounter order;
        bool awaitingKey = true;
        for (const PlacedChunk& placed : chunks) {
            const TrackTables& tables = *placed.tables;
            std::uint64_t offset = placed.offset;
            if (!placed.video && model_.audioKind() == AudioKind::Pcm && tables.constantSize != 0) {
                const auto bytes = static_cast<std::uint32_t>(tables.bytesOf(placed.chunk));
                index_.audio.push_back({offset, bytes, model_.sounds().front().pcmSamplesIn(bytes), -1, 0});
                continue;
            }
            for (std::uint64_t i = 0; i < placed.chunk.samples; ++i) {
                const std::uint64_t sample = placed.chunk.firstSample + i;
                const std::uint32_t size = tables.sizeOf(sample);
                if (placed.video) {
                    takePicture(offset, size, static_cast<std::int64_t>(sample), order, awaitingKey);
                } else {
                    AudioSample sound{offset, size, 1, -1, 0};
                    sound.framesLostBefore = i == 0 ? placed.lostBefore : 0;
                    index_.audio.push_back(sound);
                }
                offset += size;
            }
        }
    }

    // A picture the bytes went into does not decode whole: it is left out. The pictures after it
    // are kept as the data holds them, unless they may refer to it: those up to the next key
    // picture would not decode without it.
    void leaveOutDamagedPictures() {
        std::vector<VideoSample>& video = index_.video;
        SampleDecodeTrial trial(*model_.video().parameters);
        for (const std::int64_t suspect : suspects_) {
            const auto at = std::find_if(video.begin(), video.end(), [&](const VideoSample& p) { return p.slot == suspect; });
            if (at == video.end()) continue;
            auto key = at;
            while (key != video.begin() && !key->key) --key;
            std::vector<SampleExtent> before;
            for (auto picture = key; picture != at; ++picture) before.push_back({picture->offset, picture->size});
            if (trial.decodesWhole(file_, {at->offset, at->size}, before)) continue;
            lost_.push_back({suspect, samples_.referredTo({at->offset, at->size})});
            video.erase(at);
            ++index_.damagedPictures;
        }
        for (const auto& lost : lost_) {
            if (!lost.second) continue;
            const auto after = std::find_if(video.begin(), video.end(), [&](const VideoSample& p) { return p.slot > lost.first; });
            const auto nextKey = std::find_if(after, video.end(), [](const VideoSample& p) { return p.key; });
            index_.picturesReferringToDamage += nextKey - after;
            video.erase(after, nextKey);
        }
    }

    // Pictures before the first key one cannot be decoded; their time passes all the same.
    void takePicture(std::uint64_t offset, std::uint32_t size, std::int64_t slot, PictureOrderCounter& order,
                     bool& awaitingKey) {
        ++index_.picturesSeen;
        const auto slice = samples_.pictureAt({offset, size});
        if (!slice || (awaitingKey && !slice->key)) return;
        VideoSample picture;
        picture.offset = offset;
        picture.size = size;
        picture.key = slice->key;
        picture.order = order.next(*slice, awaitingKey);
        picture.slot = slot;
        awaitingKey = false;
        index_.video.push_back(picture);
    }

    InputFile& file_;
    const OwnIndexReference& model_;
    const RepairContext& context_;
    SamplePictures samples_;
    SampleIndex index_;
    std::optional<std::int64_t> lastPicture_;  // the last picture placed so far
    std::vector<std::int64_t> suspects_;       // pictures bytes may have been pushed into
    std::vector<std::pair<std::int64_t, bool>> lost_;  // pictures left out, and whether others may refer to them
};

}  // namespace

std::optional<SampleIndex> realignedSamples(InputFile& file, const OwnIndexReference& model, const RepairContext& context) {
    return Realigner(file, model, context).run();
}

}  // namespace zmtr::mp4
