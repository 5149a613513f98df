#include "TableRealignment.h"

#include "AacFrames.h"
#include "IndexFit.h"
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
};

class Realigner {
public:
    Realigner(InputFile& file, const OwnIndexReference& model, const RepairContext& context)
        : file_(file), model_(model), context_(context), syntax_(model.makeSyntax(nalLengthSize_)) {
        if (model.audioKind() == AudioKind::Aac) aac_.emplace(*model.audio().parameters);
    }

    std::optional<SampleIndex> run() {
        std::vector<PlacedChunk> chunks;
        if (!collect(model_.videoTables(), true, chunks)) return std::nullopt;
        if (const TrackTables* sound = model_.audioTables()) {
            if (model_.audioKind() != AudioKind::Aac && model_.audioKind() != AudioKind::Pcm) return std::nullopt;
            if (!collect(*sound, false, chunks)) return std::nullopt;
        }
        std::sort(chunks.begin(), chunks.end(),
                  [](const PlacedChunk& a, const PlacedChunk& b) { return a.chunk.offset < b.chunk.offset; });
        std::uint64_t shift = 0, previousEnd = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            PlacedChunk& placed = chunks[i];
            const std::uint64_t at = placed.chunk.offset + shift;
            if (at < previousEnd) return std::nullopt;  // chunks that overlap: the offsets are not the file's
            if (!fits(placed, at)) {
                const auto further = shiftBefore(chunks, i, at);
                if (!further) return std::nullopt;
                if (index_.firstDamage == UINT64_MAX) index_.firstDamage = at;
                index_.skippedBytes += *further;
                shift += *further;
                // The bytes may have been pushed into the last picture before them, inside a
                // NAL unit whose length still fits: decoding tells.
                if (lastPicture_) suspects_.push_back(*lastPicture_);
            }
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
        const TrackTables& tables = *placed.tables;
        if (at + tables.bytesOf(placed.chunk) > file_.size()) return false;
        if (!placed.video && !aac_) return true;
        std::uint64_t offset = at;
        for (std::uint64_t i = 0; i < placed.chunk.samples; ++i) {
            const std::uint32_t size = tables.sizeOf(placed.chunk.firstSample + i);
            const SamplePlace place{offset, size};
            if (placed.video ? !pictureAt(file_, *syntax_, nalLengthSize_, model_.video().largestSample, place)
                             : !isAacFrame(place)) {
                return false;
            }
            offset += size;
        }
        return true;
    }

    bool isAacFrame(const SamplePlace& place) {
        if (place.size == 0 || place.size > aac_->largestFrame()) return false;
        return aac_->isOneFrame(file_.view(place.offset, place.size));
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
            if (!placed.video && tables.constantSize != 0) {
                const auto bytes = static_cast<std::uint32_t>(tables.bytesOf(placed.chunk));
                const auto frameBytes = static_cast<std::uint32_t>(std::max(model_.pcmFrameBytes(), 1));
                index_.audio.push_back({offset, bytes, bytes / frameBytes, -1, 0});
                continue;
            }
            for (std::uint64_t i = 0; i < placed.chunk.samples; ++i) {
                const std::uint64_t sample = placed.chunk.firstSample + i;
                const std::uint32_t size = tables.sizeOf(sample);
                if (placed.video) {
                    takePicture(offset, size, static_cast<std::int64_t>(sample), order, awaitingKey);
                } else {
                    index_.audio.push_back({offset, size, 1, -1, 0});
                }
                offset += size;
            }
        }
    }

    // A picture the bytes went into does not decode; those after it refer to it, up to the next key.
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
            if (trial.picturesOf(file_, {at->offset, at->size}, before)) continue;
            const auto nextKey = std::find_if(at + 1, video.end(), [](const VideoSample& p) { return p.key; });
            video.erase(at, nextKey);
        }
    }

    // Pictures before the first key one cannot be decoded; their time passes all the same.
    void takePicture(std::uint64_t offset, std::uint32_t size, std::int64_t slot, PictureOrderCounter& order,
                     bool& awaitingKey) {
        ++index_.picturesSeen;
        const auto slice = pictureAt(file_, *syntax_, nalLengthSize_, model_.video().largestSample, {offset, size});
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
    int nalLengthSize_ = 0;
    std::unique_ptr<NalSyntax> syntax_;
    std::optional<AacFrames> aac_;
    SampleIndex index_;
    std::optional<std::int64_t> lastPicture_;  // the last picture placed so far
    std::vector<std::int64_t> suspects_;       // pictures bytes may have been pushed into
};

}  // namespace

std::optional<SampleIndex> realignedSamples(InputFile& file, const OwnIndexReference& model, const RepairContext& context) {
    return Realigner(file, model, context).run();
}

}  // namespace zmtr::mp4
