/*
 * Loads the sample tables of each track into a TrackTables and works out from them where samples
 * lie and when they are decoded. readTrackTables fetches the movie's time scale and hands every
 * trak box to readTrack, which passes each table to its reader; a missing or short box leaves the
 * fields it would fill at their defaults. The TrackTables methods then work on the loaded vectors
 * alone, without the file: chunks() joins the chunk runs, chunk offsets and sample count, and
 * places() builds on it. Counts read from the file are cut to what the box holds before entries
 * are read.
 */
#include "SampleTables.h"

#include "BigEndian.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace zmtr::mp4 {
namespace {

// A table is read whole; one larger than this is taken for damage.
constexpr std::uint64_t kLargestTable = 256ull << 20;

// Does not check bounds: callers get their range from entryCount or test the size first, and new
// ones must do the same.
std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bigEndian(bytes.data() + at, 4));
}

std::uint64_t read64(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint64_t{read32(bytes, at)} << 32) | read32(bytes, at + 4);
}

// The payload of a box (after its header), empty when it is too large to be a table.
std::vector<std::uint8_t> payloadOf(InputFile& file, const BoxHeader& box) {
    const std::uint64_t size = box.size - box.headerSize;
    if (size > kLargestTable) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Keeps only the bytes readAt delivered, so a box that runs past the end of the file yields a
    // shorter payload, not trailing zeros.
    bytes.resize(file.readAt(box.payloadOffset(), bytes.data(), bytes.size()));
    return bytes;
}

// Entries of `entrySize` bytes after a full box header and a 32-bit count at `countAt`: as many
// as the count says and the box holds.
std::size_t entryCount(const std::vector<std::uint8_t>& bytes, std::size_t countAt, std::size_t entrySize) {
    // Without this the unsigned subtraction below would wrap for a short payload.
    if (bytes.size() < countAt + 4) return 0;
    // A count of 1000 in a 28-byte payload with the count at 4 and 8-byte entries gives (28 - 4 -
    // 4) / 8 = 2; a partial entry at the end is dropped.
    return std::min<std::size_t>(read32(bytes, countAt), (bytes.size() - countAt - 4) / entrySize);
}

void readTimes(InputFile& file, const BoxHeader& table, TrackTables& tables) {
    const auto bytes = payloadOf(file, table);
    // The position is recorded whether or not any entries can be read, so the field can still be
    // zeroed.
    tables.countFields.push_back(table.payloadOffset() + 4);
    const std::size_t count = entryCount(bytes, 4, 8);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 8 + 8 * i;
        if (table.type == "stts") {
            tables.timeToSample.emplace_back(read32(bytes, at), read32(bytes, at + 4));
        } else {
            // Offsets are taken as signed whatever the table's version says, so 0xFFFFFFFF is -1.
            tables.compositionOffsets.emplace_back(read32(bytes, at), static_cast<std::int32_t>(read32(bytes, at + 4)));
        }
    }
}

void readSyncSamples(InputFile& file, const BoxHeader& table, TrackTables& tables) {
    const auto bytes = payloadOf(file, table);
    tables.countFields.push_back(table.payloadOffset() + 4);
    const std::size_t count = entryCount(bytes, 4, 4);
    // Made even when no entry follows: a present but empty table means no sync samples, while an
    // absent one means that all samples are.
    tables.syncSamples.emplace();
    for (std::size_t i = 0; i < count; ++i) tables.syncSamples->push_back(read32(bytes, 8 + 4 * i));
}

void readSizes(InputFile& file, const BoxHeader& table, TrackTables& tables) {
    const auto bytes = payloadOf(file, table);
    tables.countFields.push_back(table.payloadOffset() + 4);
    tables.countFields.push_back(table.payloadOffset() + 8);
    if (bytes.size() < 12) return;
    tables.constantSize = read32(bytes, 4);
    tables.sizeCount = read32(bytes, 8);
    // With one size for all there is no list, and sizeCount stays as the field gives it, with no
    // check against the box.
    if (tables.constantSize != 0) return;
    const std::size_t count = entryCount(bytes, 8, 4);
    tables.sizes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) tables.sizes.push_back(read32(bytes, 12 + 4 * i));
    // Lowered to the sizes really read, so that chunks() never hands out a sample number beyond
    // the end of sizes.
    tables.sizeCount = static_cast<std::uint32_t>(count);
}

void readChunks(InputFile& file, const BoxHeader& table, TrackTables& tables) {
    const auto bytes = payloadOf(file, table);
    tables.countFields.push_back(table.payloadOffset() + 4);
    if (table.type == "stsc") {
        const std::size_t count = entryCount(bytes, 4, 12);
        for (std::size_t i = 0; i < count; ++i) {
            // Each entry is 12 bytes; its third field, the sample description index, is passed
            // over.
            tables.sampleToChunk.push_back({read32(bytes, 8 + 12 * i), read32(bytes, 12 + 12 * i)});
        }
        return;
    }
    const bool wide = table.type == "co64";
    const std::size_t count = entryCount(bytes, 4, wide ? 8 : 4);
    for (std::size_t i = 0; i < count; ++i) {
        tables.chunkOffsets.push_back(wide ? read64(bytes, 8 + 8 * i) : read32(bytes, 8 + 4 * i));
    }
}

void readMediaHeader(InputFile& file, const BoxHeader& box, TrackTables& tables) {
    const auto bytes = payloadOf(file, box);
    if (bytes.empty()) return;
    // Version 1 has 64-bit creation and modification times before the time scale (4 + 8 + 8 = 20),
    // version 0 has 32-bit ones (4 + 4 + 4 = 12).
    const std::size_t at = bytes[0] == 1 ? 20 : 12;
    if (bytes.size() >= at + 4) tables.timescale = read32(bytes, at);
}

void readHandler(InputFile& file, const BoxHeader& box, TrackTables& tables) {
    const auto bytes = payloadOf(file, box);
    // The handler type follows the version and flags and one more 32-bit field, hence 8.
    if (bytes.size() >= 12) tables.handler.assign(reinterpret_cast<const char*>(bytes.data() + 8), 4);
}

// The media time the first edit that shows something starts at, and the empty edits before it
// (their durations in the movie's time scale).
void readEdits(InputFile& file, const BoxHeader& edits, std::uint32_t movieTimescale, TrackTables& tables) {
    const auto list = childBox(file, edits, "elst");
    if (!list) return;
    const auto bytes = payloadOf(file, *list);
    if (bytes.empty()) return;
    const bool wide = bytes[0] == 1;
    const std::size_t entry = wide ? 20 : 12;
    const std::size_t count = entryCount(bytes, 4, entry);
    std::uint64_t emptyDuration = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 8 + entry * i;
        const std::uint64_t duration = wide ? read64(bytes, at) : read32(bytes, at);
        const std::size_t timeAt = at + (wide ? 8 : 4);
        // The narrow form must be sign-extended: an empty edit is marked by a media time of -1,
        // which read as unsigned would look like a real start.
        const std::int64_t mediaTime =
            wide ? static_cast<std::int64_t>(read64(bytes, timeAt)) : static_cast<std::int32_t>(read32(bytes, timeAt));
        if (mediaTime >= 0) {
            tables.editMediaTime = mediaTime;
            // Only a delay the media's own time scale can hold, shorter than an hour, is one.
            if (movieTimescale != 0 && tables.timescale != 0 && emptyDuration < std::uint64_t{3600} * movieTimescale) {
                // Converts from the movie's time scale to the track's: an empty edit of 500 at
                // 1000 a second becomes 45000 at 90000 a second.
                tables.editDelay = static_cast<std::int64_t>(emptyDuration * tables.timescale / movieTimescale);
            }
            // Later edits are ignored. If no edit shows media, the loop runs out and both edit
            // fields stay 0.
            return;
        }
        emptyDuration += duration;
    }
}

// The movie header's time scale, which edit durations count in.
std::uint32_t movieTimescaleOf(InputFile& file, const BoxHeader& movie) {
    const auto header = childBox(file, movie, "mvhd");
    // A result of 0 means unknown: readEdits then leaves editDelay at 0 but still sets
    // editMediaTime.
    if (!header) return 0;
    const auto bytes = payloadOf(file, *header);
    if (bytes.empty()) return 0;
    const std::size_t at = bytes[0] == 1 ? 20 : 12;
    return bytes.size() >= at + 4 ? read32(bytes, at) : 0;
}

// The picture size of the first sample description, for a track of pictures: its entry's
// fields after the full box header and the count, then size, type, 6 reserved bytes, the data
// reference, 16 bytes of version and reserved fields.
void readPictureSize(InputFile& file, const BoxHeader& descriptions, TrackTables& tables) {
    constexpr std::size_t kWidthAt = 8 + 8 + 8 + 16;
    const auto bytes = payloadOf(file, descriptions);
    if (tables.handler != "vide" || bytes.size() < kWidthAt + 4) return;
    // Big-endian 16-bit fields: bytes 0x07 0x80 give 1920.
    tables.width = (std::uint32_t{bytes[kWidthAt]} << 8) | bytes[kWidthAt + 1];
    tables.height = (std::uint32_t{bytes[kWidthAt + 2]} << 8) | bytes[kWidthAt + 3];
}

TrackTables readTrack(InputFile& file, const BoxHeader& track, std::uint32_t movieTimescale) {
    TrackTables tables;
    tables.track = track;
    const auto media = childBox(file, track, "mdia");
    if (!media) return tables;
    // This pass must come before the edits and the sample table: readEdits converts with the media
    // time scale, and readPictureSize does nothing unless the handler is already known.
    for (const BoxHeader& box : childBoxes(file, *media)) {
        if (box.type == "mdhd") readMediaHeader(file, box, tables);
        if (box.type == "hdlr") readHandler(file, box, tables);
    }
    if (const auto edits = childBox(file, track, "edts")) readEdits(file, *edits, movieTimescale, tables);
    const auto information = childBox(file, *media, "minf");
    const auto sampleTable = information ? childBox(file, *information, "stbl") : std::nullopt;
    // Returned with what was read so far, so a track without tables still has its handler and time
    // scale.
    if (!sampleTable) return tables;
    for (const BoxHeader& table : childBoxes(file, *sampleTable)) {
        if (table.type == "stts" || table.type == "ctts") readTimes(file, table, tables);
        if (table.type == "stsd") readPictureSize(file, table, tables);
        if (table.type == "stss") readSyncSamples(file, table, tables);
        if (table.type == "stsz") readSizes(file, table, tables);
        if (table.type == "stsc" || table.type == "stco" || table.type == "co64") readChunks(file, table, tables);
    }
    return tables;
}

}  // namespace

std::uint64_t TrackTables::timedSamples() const {
    std::uint64_t count = 0;
    for (const auto& [samples, duration] : timeToSample) count += samples;
    return count;
}

std::uint32_t TrackTables::commonestDuration() const {
    std::map<std::uint32_t, std::uint64_t> seen;
    for (const auto& [samples, duration] : timeToSample) {
        // Steps of 0 get no vote, however many samples have them.
        if (duration > 0) seen[duration] += samples;
    }
    // Runs of one duration are added up wherever they stand: 5 samples of 1000 against 3 and 4 of
    // 1001 gives 1001. On a tie the shorter duration wins, as the map is sorted and max_element
    // keeps the first.
    const auto best = std::max_element(seen.begin(), seen.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return best == seen.end() ? 0 : best->first;
}

// Gives count + 1 times, the last being where the final sample ends. With runs (2 samples, 100)
// and (1, 50) and a count of 4, the table gives 0, 100, 200 and the commonest step of 100 carries
// on from 250 to 350.
std::vector<std::int64_t> TrackTables::decodingTimes(std::uint64_t count, std::uint32_t longest) const {
    std::vector<std::int64_t> times;
    times.reserve(static_cast<std::size_t>(count + 1));
    std::int64_t time = 0;
    for (const auto& [samples, duration] : timeToSample) {
        // Runs past the wanted samples are not looked at, so an overlong step there does not
        // reject the table.
        if (times.size() > count) break;
        if (duration > longest) return {};
        for (std::uint32_t i = 0; i < samples && times.size() <= count; ++i) {
            times.push_back(time);
            time += duration;
        }
    }
    const std::uint32_t step = commonestDuration();
    while (times.size() <= count) {
        times.push_back(time);
        time += step;
    }
    return times;
}

std::vector<std::int32_t> TrackTables::offsetsOf(std::uint64_t count, std::uint32_t longest) const {
    if (compositionOffsets.empty()) return std::vector<std::int32_t>(static_cast<std::size_t>(count), 0);
    std::uint64_t covered = 0;
    for (const auto& [samples, offset] : compositionOffsets) {
        // Widened to 64 bits first, as the lowest 32-bit value has no positive counterpart.
        if (std::abs(std::int64_t{offset}) > std::int64_t{longest}) return {};
        covered += samples;
    }
    // Must come before the runs are expanded: it limits the memory they take to `count` entries,
    // whatever sample counts the table claims.
    if (covered != count) return {};
    std::vector<std::int32_t> offsets;
    offsets.reserve(static_cast<std::size_t>(count));
    for (const auto& [samples, offset] : compositionOffsets) offsets.insert(offsets.end(), samples, offset);
    return offsets;
}

// Each run holds from its first chunk up to the next run's, the last one to the end of the chunk
// offsets. Runs (1, 3 samples) and (3, 2 samples) over 4 chunks place 3, 3, 2 and 2 samples, 10 in
// all; with a sample count of 9 the last chunk is cut to 1.
std::vector<TrackTables::Chunk> TrackTables::chunks() const {
    std::vector<Chunk> placed;
    if (sampleToChunk.empty() || sampleToChunk.front().firstChunk != 1) return placed;
    std::uint64_t sample = 0;
    for (std::size_t run = 0; run < sampleToChunk.size() && sample < sizeCount; ++run) {
        const std::uint64_t first = sampleToChunk[run].firstChunk;
        const std::uint64_t last =
            run + 1 < sampleToChunk.size() ? std::uint64_t{sampleToChunk[run + 1].firstChunk} : chunkOffsets.size() + 1;
        // Makes the runs strictly ascending and keeps them inside the offset table, which is what
        // makes the chunk - 1 index below valid.
        if (last <= first || last > chunkOffsets.size() + 1) return {};
        for (std::uint64_t chunk = first; chunk < last && sample < sizeCount; ++chunk) {
            const std::uint64_t inChunk = std::min<std::uint64_t>(sampleToChunk[run].samplesPerChunk, sizeCount - sample);
            // A chunk without samples gets no entry, so positions in the result can differ from
            // chunk numbers.
            if (inChunk == 0) continue;
            placed.push_back({chunkOffsets[static_cast<std::size_t>(chunk - 1)], sample, inChunk});
            sample += inChunk;
        }
    }
    if (sample != sizeCount) return {};
    return placed;
}

// Expects a chunk from this object's own chunks(), whose sample numbers stay inside sizes.
std::uint64_t TrackTables::bytesOf(const Chunk& chunk) const {
    if (constantSize != 0) return chunk.samples * constantSize;
    std::uint64_t bytes = 0;
    for (std::uint64_t i = 0; i < chunk.samples; ++i) bytes += sizes[static_cast<std::size_t>(chunk.firstSample + i)];
    return bytes;
}

std::vector<SamplePlace> TrackTables::places() const {
    std::vector<SamplePlace> placed;
    for (const Chunk& chunk : chunks()) {
        if (constantSize != 0) {
            // One place covers the whole chunk: 1024 samples of 4 bytes make a single place of
            // 4096. The total is capped because a place holds a 32-bit size.
            placed.push_back({chunk.offset, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytesOf(chunk), UINT32_MAX))});
            continue;
        }
        // Samples of a chunk lie back to back, so each one starts where the one before it ends.
        std::uint64_t offset = chunk.offset;
        for (std::uint64_t i = 0; i < chunk.samples; ++i) {
            const std::uint32_t size = sizeOf(chunk.firstSample + i);
            placed.push_back({offset, size});
            offset += size;
        }
    }
    return placed;
}

std::vector<TrackTables> readTrackTables(InputFile& file, const BoxHeader& movie) {
    std::vector<TrackTables> tracks;
    const std::uint32_t movieTimescale = movieTimescaleOf(file, movie);
    for (const BoxHeader& box : childBoxes(file, movie)) {
        // Every trak box gets an entry, even one with nothing readable in it, so the result keeps
        // the order and number of the movie's tracks.
        if (box.type == "trak") tracks.push_back(readTrack(file, box, movieTimescale));
    }
    return tracks;
}

}  // namespace zmtr::mp4
