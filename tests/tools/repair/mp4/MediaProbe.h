#pragma once
// What ffprobe and ffmpeg see in a file: its packets (with a hash of their bytes, so a packet
// can be found again in another file), the pictures that decode, and decoding errors.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace repairtest {

struct ProbedPacket {
    char type = '?';          // 'v', 'a' or 'd' (data)
    int stream = -1;          // index of its stream
    double pts = 0.0;         // seconds
    double duration = -1.0;   // seconds; -1: not known
    std::int64_t position = -1;
    std::int64_t size = 0;
    bool key = false;
    std::string hash;
};

std::vector<ProbedPacket> probePackets(const std::filesystem::path& file);

// The types of the file's streams in order, e.g. "video,audio,audio,data".
std::string streamTypes(const std::filesystem::path& file);

// The "timecode" tag of the first video stream; empty when it has none.
std::string videoTimecode(const std::filesystem::path& file);

// Pictures the first video stream decodes to.
std::int64_t decodedPictures(const std::filesystem::path& file);

// What `ffmpeg -v error -threads 1 -i FILE -map 0 -f null -` prints: empty when every stream decodes.
std::string decodingErrors(const std::filesystem::path& file);

// The major brand of the file type box, as ffprobe reads it.
std::string majorBrand(const std::filesystem::path& file);

// Runs tests/tools/repair/make-fixtures CASE DIR, keeping the file as it was before the damage
// (FILE.original, and FILE.damage with the offset of the first damaged byte). The damaged file;
// empty (and a test failure) when the script fails.
std::filesystem::path makeRepairFixture(const std::string& name, const std::filesystem::path& directory);

}  // namespace repairtest
