/*
 * Runs ffprobe, ffmpeg and the fixture script as child processes and turns their text output into
 * values the repair tests can compare. Most queries go through one launch helper, ask for bare CSV
 * without section names, and parse what comes back on standard output. A failed exit status is
 * usually recorded as a non-fatal test failure, so parsing goes on and the caller still gets a
 * result, perhaps an empty one.
 */
#include "MediaProbe.h"

#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <sstream>

namespace repairtest {
namespace {

// The argument list must begin with the program's own name, since the executable's path is passed
// separately.
testsupport::ProcessResult run(const std::string& executable, std::vector<std::string> argv) {
    testsupport::ProcessLaunch launch;
    launch.executable = executable;
    launch.argv = std::move(argv);
    return testsupport::runProcess(launch);
}

// Empty fields in the middle are kept, so later positions hold: "a,,b" gives three fields. A
// trailing comma adds none: "a,b," gives two. Quotes are not interpreted.
std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) fields.push_back(field);
    return fields;
}

}  // namespace

std::vector<ProbedPacket> probePackets(const std::filesystem::path& file) {
    // ffprobe prints fields in its own fixed order, not the order requested here: size comes
    // before pos, and the indexes below follow the printed order.
    const auto result = run("/usr/bin/ffprobe", {"ffprobe", "-v", "error", "-show_data_hash", "CRC32", "-show_entries",
                                                 "packet=codec_type,stream_index,pts_time,duration_time,pos,size,flags,data_hash", "-of", "csv=p=0",
                                                 file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<ProbedPacket> packets;
    std::stringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto fields = splitCsv(line);
        // A packet with side data has its hash on a line of its own: it is listed without one.
        if (fields.size() < 7 || (fields[0] != "video" && fields[0] != "audio" && fields[0] != "data") ||
            fields[2] == "N/A") {
            // The size test comes first because the others index into the fields. Packets without
            // a presentation time are dropped, as std::stod would throw on "N/A".
            continue;
        }
        ProbedPacket packet;
        packet.type = fields[0][0];
        packet.stream = std::stoi(fields[1]);
        packet.pts = std::stod(fields[2]);
        packet.duration = fields[3] == "N/A" ? -1.0 : std::stod(fields[3]);
        packet.size = std::stoll(fields[4]);
        packet.position = fields[5] == "N/A" ? -1 : std::stoll(fields[5]);
        // The flags field is a group of letters and placeholders such as "K__", so the key mark is
        // searched for rather than compared whole.
        packet.key = fields[6].find('K') != std::string::npos;
        if (fields.size() > 7) packet.hash = fields[7];
        packets.push_back(packet);
    }
    return packets;
}

std::string streamTypes(const std::filesystem::path& file) {
    const auto result = run("/usr/bin/ffprobe", {"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of",
                                                 "csv=p=0", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string types;
    std::stringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        // A stream with side data (AC-3's service type) gets a trailing field and a line of its own.
        const std::string type = line.substr(0, line.find(','));
        // The comma goes only between types, and blank lines add nothing: "video" then "audio,"
        // become "video,audio".
        if (!type.empty()) types += (types.empty() ? "" : ",") + type;
    }
    return types;
}

std::string videoTimecode(const std::filesystem::path& file) {
    const auto result = run("/usr/bin/ffprobe", {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                 "stream_tags=timecode", "-of", "csv=p=0", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string timecode = result.out;
    while (!timecode.empty() && timecode.back() == '\n') timecode.pop_back();
    return timecode;
}

std::int64_t decodedPictures(const std::filesystem::path& file) {
    const auto result = run("/usr/bin/ffprobe", {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                                 "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                                 file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // No output gives -1, which stays distinct from a stream that decoded to 0 pictures. The
    // conversion stops at the trailing newline.
    return result.out.empty() ? -1 : std::stoll(result.out);
}

std::string decodingErrors(const std::filesystem::path& file) {
    const auto result = run("/usr/bin/ffmpeg", {"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", file.string(),
                                                "-map", "0", "-f", "null", "-"});
    // A bad exit status is added to the text instead of failing here, so a run that fails without
    // printing anything still differs from the empty string.
    return result.err + (result.exitCode == 0 ? "" : "(exit status " + std::to_string(result.exitCode) + ")");
}

std::string majorBrand(const std::filesystem::path& file) {
    const auto result = run("/usr/bin/ffprobe", {"ffprobe", "-v", "error", "-show_entries", "format_tags=major_brand",
                                                 "-of", "csv=p=0", file.string()});
    std::string brand = result.out;
    while (!brand.empty() && brand.back() == '\n') brand.pop_back();
    return brand;
}

std::filesystem::path makeRepairFixture(const std::string& name, const std::filesystem::path& directory) {
    testsupport::ProcessLaunch launch;
    launch.executable = MAKE_FIXTURES;
    launch.argv = {"make-fixtures", name, directory.string()};
    launch.extraEnv = {{"KEEP_ORIGINAL", "1"}};
    const auto result = testsupport::runProcess(launch);
    EXPECT_EQ(result.exitCode, 0) << "make-fixtures " << name << ": " << result.err;
    std::string made = result.out;
    while (!made.empty() && made.back() == '\n') made.pop_back();
    // The script's standard output is taken whole as the path, less its trailing newlines. An
    // empty path lets callers stop before using a missing fixture.
    if (result.exitCode != 0 || made.empty()) return {};
    return made;
}

}  // namespace repairtest
