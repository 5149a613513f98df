#pragma once
// The sample tables of one track of a movie box, read as they stand (stts, ctts, stss, stsz,
// stsc, stco/co64, with the media header's time scale, the handler and the edits before the
// first one that shows media), and where they put each sample and when. Nothing here is trusted: a damaged index may hold anything, and
// whether a table fits the data is decided elsewhere.
#include "Boxes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zmtr::mp4 {

struct SamplePlace {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

struct TrackTables {
    BoxHeader track;               // the trak box
    std::string handler;           // "vide", "soun", ...
    std::uint32_t timescale = 0;
    std::uint32_t width = 0, height = 0;  // of the first visual sample description
    std::int64_t editMediaTime = 0;  // where in the media the first edit starts showing it
    std::int64_t editDelay = 0;      // how long empty edits before it hold the track back, in timescale
    std::vector<std::pair<std::uint32_t, std::uint32_t>> timeToSample;      // count, duration
    std::vector<std::pair<std::uint32_t, std::int32_t>> compositionOffsets;  // count, offset
    std::optional<std::vector<std::uint32_t>> syncSamples;                  // 1-based; none: all are
    std::uint32_t constantSize = 0;  // stsz: every sample has this size when not 0
    std::uint32_t sizeCount = 0;     // stsz: number of samples
    std::vector<std::uint32_t> sizes;
    // The size of one sample, whether the table lists each or gives one for all.
    std::uint32_t sizeOf(std::uint64_t sample) const { return constantSize != 0 ? constantSize : sizes[static_cast<std::size_t>(sample)]; }
    struct ChunkRun {
        std::uint32_t firstChunk = 0;  // 1-based
        std::uint32_t samplesPerChunk = 0;
    };
    std::vector<ChunkRun> sampleToChunk;
    std::vector<std::uint64_t> chunkOffsets;
    // File offsets of the 32-bit fields that say how many samples and chunks the tables hold
    // (and stsz's constant size): zeroed, they leave a track with its descriptions only.
    std::vector<std::uint64_t> countFields;

    std::uint64_t timedSamples() const;
    // The decoding time of each of the first `count` samples from stts, from 0, and where the last
    // one ends; samples the table does not reach go on at its commonest step. Empty when a step
    // is beyond `longest`.
    std::vector<std::int64_t> decodingTimes(std::uint64_t count, std::uint32_t longest) const;
    // The composition offset of each of the first `count` samples from ctts (0 without one);
    // empty when the table covers another number of samples or an offset is beyond `longest`.
    std::vector<std::int32_t> offsetsOf(std::uint64_t count, std::uint32_t longest) const;
    // The step between samples most of them have; 0 when the table has none.
    std::uint32_t commonestDuration() const;
    struct Chunk {
        std::uint64_t offset = 0;       // as the chunk offset table has it
        std::uint64_t firstSample = 0;  // 0-based
        std::uint64_t samples = 0;
    };
    // The chunks in their order, each with its samples: empty when the chunk tables cannot place
    // the samples (no chunks, runs out of order, fewer places than samples).
    std::vector<Chunk> chunks() const;
    std::uint64_t bytesOf(const Chunk& chunk) const;
    // Where the tables put each sample, in sample order, or for samples of one constant size
    // (PCM: a sample frame each) each chunk of them; empty as chunks() is.
    std::vector<SamplePlace> places() const;
};

// The tracks of `movie`, each as far as its tables could be read.
std::vector<TrackTables> readTrackTables(InputFile& file, const BoxHeader& movie);

}  // namespace zmtr::mp4
