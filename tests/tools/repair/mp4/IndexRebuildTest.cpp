// Recordings without index (the moov box was never written): the index rebuilt from the data
// with a healthy recording of the same settings, checked against the original they were cut from.
#include "IndexRebuild.h"
#include "MediaProbe.h"
#include "Repair.h"
#include "TempDir.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/hash.h>
}

#include <algorithm>
#include <cmath>
#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <regex>

namespace {

// The rebuild into `output` as the tool writes it: into a temporary file, renamed at the end.
zmtr::RepairReport rebuildInto(const std::filesystem::path& input, const std::filesystem::path& reference,
                               const std::filesystem::path& output, const zmtr::RepairContext& context) {
    zmtr::TempOutput file(output, 0644);
    zmtr::RepairReport report = zmtr::mp4::RebuildIndex(input, reference, file, context).report;
    file.commit(context);
    return report;
}

using repairtest::ProbedPacket;
using testsupport::TempDir;
namespace fs = std::filesystem;

// The types of the file's top-level boxes, in order.
std::string topLevelBoxes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const auto size = fs::file_size(file);
    std::string types;
    for (std::uint64_t at = 0; at + 8 <= size;) {
        unsigned char head[16] = {};
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(head), sizeof head);
        std::uint64_t length = std::uint64_t{head[0]} << 24 | std::uint64_t{head[1]} << 16 | std::uint64_t{head[2]} << 8 | head[3];
        if (length == 1) {
            length = 0;
            for (int i = 8; i < 16; ++i) length = length << 8 | head[i];
        }
        types += (types.empty() ? "" : " ") + std::string(reinterpret_cast<char*>(head) + 4, 4);
        if (length < 8) break;
        at += length;
    }
    return types;
}

struct Case {
    const char* name;
    const char* extension;
    const char* container;   // what the report names
    double syncTolerance;    // seconds sound and pictures may drift apart (damage inside the data: unknown time lost)
    const char* streams;     // of the rebuilt file, in order
    // Bytes destroyed at the damage, the data after them intact; -1: nothing after the damage is left.
    std::int64_t destroyed = -1;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

std::uint64_t damageOffset(const fs::path& damaged) {
    std::ifstream in(damaged.string() + ".damage");
    std::uint64_t offset = 0;
    in >> offset;
    return offset;
}

std::string fileBrand(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(12, '\0');
    in.read(head.data(), 12);
    return head.substr(8, 4);
}

// Each packet of `rebuilt` found again (by its bytes) in `original`: how much later it is shown,
// apart for each stream and for before and after the damage. Packets whose bytes occur more than
// once in the original are left out.
struct Shifts {
    std::vector<double> video[2], audio[2], data[2];  // [0]: before the damage, [1]: after it
    std::size_t found = 0;
    std::size_t keyMismatches = 0;
    std::size_t otherStream = 0;  // found in another stream of the original
    std::size_t silent = 0;       // sound of zeros: PCM's gaps are filled with silence
};

// The hash ffprobe gives a packet of `size` zero bytes.
std::string silenceHash(std::int64_t size) {
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(size), 0);
    AVHashContext* hash = nullptr;
    if (av_hash_alloc(&hash, "CRC32") < 0) return {};
    av_hash_init(hash);
    av_hash_update(hash, zeros.data(), zeros.size());
    char hex[2 * AV_HASH_MAX_SIZE + 1] = {};
    av_hash_final_hex(hash, reinterpret_cast<std::uint8_t*>(hex), sizeof hex);
    av_hash_freep(&hash);
    return std::string("CRC32:") + hex;
}

Shifts shiftsAgainst(const std::vector<ProbedPacket>& original, const std::vector<ProbedPacket>& rebuilt,
                     std::uint64_t damage) {
    std::map<std::string, const ProbedPacket*> byHash;
    std::map<std::string, int> seen;
    for (const auto& packet : original) {
        byHash[packet.hash] = &packet;
        ++seen[packet.hash];
    }
    Shifts shifts;
    for (const auto& packet : rebuilt) {
        const auto found = byHash.find(packet.hash);
        if (packet.type == 'a' && found == byHash.end() && packet.hash == silenceHash(packet.size)) ++shifts.silent;
        if (packet.hash.empty() || found == byHash.end() || seen[packet.hash] > 1) continue;
        const ProbedPacket& before = *found->second;
        const int side = static_cast<std::uint64_t>(before.position) < damage ? 0 : 1;
        (packet.type == 'v' ? shifts.video : packet.type == 'a' ? shifts.audio : shifts.data)[side].push_back(packet.pts - before.pts);
        ++shifts.found;
        if (packet.type == 'v' && packet.key != before.key) ++shifts.keyMismatches;
        if (packet.stream != before.stream) ++shifts.otherStream;
    }
    return shifts;
}

double spread(const std::vector<double>& values) {
    if (values.empty()) return 0.0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *high - *low;
}

std::size_t countOf(const std::vector<ProbedPacket>& packets, char type, std::uint64_t before = UINT64_MAX) {
    return static_cast<std::size_t>(std::count_if(packets.begin(), packets.end(), [&](const ProbedPacket& p) {
        return p.type == type && static_cast<std::uint64_t>(p.position + p.size) <= before;
    }));
}

// Cut and stale-size cases keep every time as it was; damage inside the data loses an unknown
// stretch of time, which sound and pictures must lose alike (within a picture).
constexpr double kExact = 0.001;
constexpr double kAcrossDamage = 0.040;

class IndexRebuildCase : public testing::TestWithParam<Case> {};

std::string caseName(const testing::TestParamInfo<Case>& param) {
    std::string name = param.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

TEST_P(IndexRebuildCase, PicturesBeforeTheDamagePlayWithTheirSoundInSync) {
    const Case& c = GetParam();
    TempDir dir;
    const fs::path damaged = repairtest::makeRepairFixture(c.name, dir.path());
    ASSERT_FALSE(damaged.empty());
    const std::string ext = c.extension;
    const fs::path original = damaged.string() + ".original", out = dir / ("rebuilt." + ext);
    ASSERT_TRUE(zmtr::mp4::LacksIndex(damaged));

    std::vector<double> progress;
    zmtr::RepairContext context;
    context.progress = [&](double percent) { progress.push_back(percent); };
    const zmtr::RepairReport report = rebuildInto(damaged, dir / ("same-camera." + ext), out, context);

    EXPECT_EQ(report.verdict, zmtr::RepairReport::Verdict::Mended);
    EXPECT_EQ(report.container, c.container);
    EXPECT_EQ(repairtest::majorBrand(out), fileBrand(damaged));
    // The index written once, at the front, into room left for it; the samples after it.
    EXPECT_TRUE(std::regex_match(topLevelBoxes(out), std::regex("ftyp moov free (free|wide) mdat"))) << topLevelBoxes(out);
    EXPECT_EQ(repairtest::decodingErrors(out), "");
    EXPECT_EQ(repairtest::streamTypes(out), c.streams);
    EXPECT_EQ(repairtest::videoTimecode(out), repairtest::videoTimecode(original));
    const auto tracks = [](const std::string& types) { return std::count(types.begin(), types.end(), ',') + 1; };
    const auto leftOut = std::count_if(report.findings.begin(), report.findings.end(),
                                       [](const zmtr::Finding& finding) { return finding.code == repairprotocol::finding::kTrackLeftOut; });
    EXPECT_EQ(leftOut, tracks(repairtest::streamTypes(original)) - tracks(c.streams)) << "a track left out unsaid";

    const auto originalPackets = repairtest::probePackets(original);
    const auto rebuiltPackets = repairtest::probePackets(out);
    const std::uint64_t damage = damageOffset(damaged);
    const std::size_t picturesBefore = countOf(originalPackets, 'v', damage);
    const std::size_t pictures = countOf(rebuiltPackets, 'v');
    EXPECT_GE(pictures * 100, picturesBefore * 95) << pictures << " of " << picturesBefore;
    EXPECT_EQ(report.pictures, static_cast<std::int64_t>(pictures));
    EXPECT_GE(report.picturesSeen, report.pictures);
    EXPECT_EQ(repairtest::decodedPictures(out), report.pictures);
    if (c.destroyed >= 0) {
        // Everything from the first key picture after the damage on is kept, however long the damage.
        const auto resume = std::find_if(originalPackets.begin(), originalPackets.end(), [&](const ProbedPacket& p) {
            return p.type == 'v' && p.key && static_cast<std::uint64_t>(p.position) >= damage + c.destroyed;
        });
        ASSERT_NE(resume, originalPackets.end());
        const std::size_t picturesAfter = countOf(originalPackets, 'v') - countOf(originalPackets, 'v', resume->position);
        EXPECT_GE(pictures, picturesBefore * 95 / 100 + picturesAfter) << "pictures after the damage dropped";
    }
    const std::size_t soundBefore = countOf(originalPackets, 'a', damage);
    EXPECT_GE(countOf(rebuiltPackets, 'a') * 100, soundBefore * 95);
    const std::size_t dataBefore = countOf(originalPackets, 'd', damage);
    EXPECT_GE(countOf(rebuiltPackets, 'd') * 100, dataBefore * 95) << "timed data dropped";

    const Shifts shifts = shiftsAgainst(originalPackets, rebuiltPackets, damage);
    EXPECT_GE(shifts.found * 10, (rebuiltPackets.size() - shifts.silent) * 9) << "packets not found again in the original";
    EXPECT_EQ(shifts.keyMismatches, 0u);
    EXPECT_EQ(shifts.otherStream, 0u) << "tracks merged, swapped or out of the reference's order";
    // Before the damage every picture, sound frame and data sample is at its time in the original.
    for (const auto* before : {&shifts.video[0], &shifts.audio[0], &shifts.data[0]}) {
        for (const double shift : *before) ASSERT_NEAR(shift, 0.0, kExact);
    }
    ASSERT_FALSE(shifts.video[0].empty());
    // After damage inside the data, both go on together, each on a time line without jumps.
    EXPECT_LE(spread(shifts.video[1]), kExact);
    EXPECT_LE(spread(shifts.audio[1]), kExact);
    EXPECT_LE(spread(shifts.data[1]), kExact);
    if (!shifts.video[1].empty() && !shifts.audio[1].empty()) {
        EXPECT_LE(std::abs(shifts.video[1].front() - shifts.audio[1].front()), c.syncTolerance)
            << "sound and pictures drift apart";
    }

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 100.0);

    // The tool's whole repair calls this result mended: its check against the recording agrees
    // with the comparison above.
    zmtr::RepairRequest request;
    request.input = damaged;
    request.reference = dir / ("same-camera." + ext);
    request.output = dir / ("tool." + ext);
    try {
        EXPECT_EQ(zmtr::RepairFile(request, {}).verdict, zmtr::RepairReport::Verdict::Mended);
    } catch (const zmtr::Unrecoverable& refused) {
        ADD_FAILURE() << "refused (" << refused.reason << "): " << refused.what();
    }
}


INSTANTIATE_TEST_SUITE_P(Recordings, IndexRebuildCase, testing::Values(
    Case{"mp4-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-no-index-cut", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-no-index-size-zero", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-no-index-size-large", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-no-index-no-bframes", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-no-index-zeroed", "mp4", "mp4", kAcrossDamage, "video,audio", 65536},
    Case{"mp4-no-index-long-damage", "mp4", "mp4", kAcrossDamage, "video,audio", 0},
    Case{"mp4-subtitles-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-no-index-other-rate", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-hevc-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-hevc-no-index-cut", "mp4", "mp4", kExact, "video,audio"},
    Case{"mov-pcm-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-pcm-no-index-cut", "mov", "mov", kExact, "video,audio"},
    Case{"mov-pcm-no-index-zeroed", "mov", "mov", kAcrossDamage, "video,audio", 65536},
    Case{"mov-pcm-no-index-zeroed-early", "mov", "mov", kAcrossDamage, "video,audio", 16384},
    Case{"mov-pcm-no-index-zeroed-long", "mov", "mov", kAcrossDamage, "video,audio", 262144},
    Case{"3gp-no-index", "3gp", "3gp", kExact, "video,audio"},
    Case{"m4v-no-index", "m4v", "ipod", kExact, "video,audio"},
    Case{"mp4-video-only-no-index", "mp4", "mp4", kExact, "video"},
    Case{"mp4-two-sounds-no-index", "mp4", "mp4", kExact, "video,audio,audio"},
    Case{"mp4-two-sounds-no-index-cut", "mp4", "mp4", kExact, "video,audio,audio"},
    Case{"mp4-two-sounds-other-setups-no-index", "mp4", "mp4", kExact, "video,audio,audio"},
    Case{"mp4-two-sounds-zeroed-no-index", "mp4", "mp4", kAcrossDamage, "video,audio,audio", 65536},
    Case{"mov-two-pcm-sounds-no-index", "mov", "mov", kExact, "video,audio,audio"},
    Case{"mov-timecode-no-index", "mov", "mov", kExact, "video,audio,data"},
    Case{"mp4-timecode-no-index-cut", "mp4", "mp4", kExact, "video,audio,data"},
    Case{"mov-telemetry-no-index", "mov", "mov", kExact, "video,audio,data"},
    Case{"mp4-telemetry-no-index-cut", "mp4", "mp4", kExact, "video,audio,data"},
    Case{"mp4-changing-rate-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-changing-rate-no-index-cut", "mp4", "mp4", kExact, "video,audio"},
    Case{"mov-changing-rate-pcm-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mp4-changing-rate-steady-reference-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-changing-rate-zeroed-no-index", "mp4", "mp4", kAcrossDamage, "video,audio", 65536}),
    caseName);

// The other codecs of cameras and recorders: pictures found by their own frame syntax, sound by
// its sync frames or as PCM of any depth and byte order.
INSTANTIATE_TEST_SUITE_P(Codecs, IndexRebuildCase, testing::Values(
    Case{"mov-prores-pcm24-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-prores-pcm24-no-index-cut", "mov", "mov", kExact, "video,audio"},
    Case{"mov-mjpeg-pcm-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-mjpeg-pcm-no-index-cut", "mov", "mov", kExact, "video,audio"},
    Case{"mp4-mpeg4-aac-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-mpeg4-aac-no-index-cut", "mp4", "mp4", kExact, "video,audio"},
    Case{"mov-mpeg4-pcm-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mp4-mpeg4-bframes-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mov-mpeg4-bframes-no-index-cut", "mov", "mov", kExact, "video,audio"},
    Case{"3gp-h263-aac-no-index", "3gp", "3gp", kExact, "video,audio"},
    Case{"3gp-h263-aac-no-index-cut", "3gp", "3gp", kExact, "video,audio"},
    Case{"3gp-h263-aac-no-index-zeroed", "3gp", "3gp", kAcrossDamage, "video,audio", 65536},
    Case{"mp4-mpeg4-ac3-no-index-zeroed", "mp4", "mp4", kAcrossDamage, "video,audio", 65536},
    Case{"mp4-ac3-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mp4-eac3-no-index-cut", "mp4", "mp4", kExact, "video,audio"},
    Case{"mov-alaw-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-mulaw-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-pcm-s16be-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-pcm-s24be-no-index-cut", "mov", "mov", kExact, "video,audio"},
    Case{"mov-pcm-s32le-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-pcm-f32le-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mp4-mp3-no-index", "mp4", "mp4", kExact, "video,audio"},
    Case{"mov-mjpeg-mp3-no-index-cut", "mov", "mov", kExact, "video,audio"},
    Case{"mov-ima4-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-mjpeg-ima4-no-index-cut", "mov", "mov", kExact, "video,audio"},
    Case{"mov-dv-pcm-no-index", "mov", "mov", kExact, "video,audio"},
    Case{"mov-dv-ntsc-pcm-no-index-cut", "mov", "mov", kExact, "video,audio"}),
    caseName);

TEST(IndexRebuild, WithoutAReferenceTheReasonNamesTheOption) {
    TempDir dir;
    const fs::path damaged = repairtest::makeRepairFixture("mp4-no-index-cut", dir.path());
    ASSERT_FALSE(damaged.empty());
    try {
        rebuildInto(damaged, {}, dir / "out.mp4", {});
        FAIL() << "rebuilt without a reference";
    } catch (const zmtr::Unrecoverable& error) {
        EXPECT_NE(std::string(error.what()).find("--reference"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(dir / "out.mp4"));
}

// A reference of another codec reads no picture; one of another picture size reads pictures
// that do not decode with it.
TEST(IndexRebuild, AReferenceWithOtherSettingsIsRefused) {
    for (const char* name : {"mp4-no-index-other-codec", "mp4-no-index-other-size"}) {
        TempDir dir;
        const fs::path damaged = repairtest::makeRepairFixture(name, dir.path());
        ASSERT_FALSE(damaged.empty());
        EXPECT_THROW(rebuildInto(damaged, dir / "same-camera.mp4", dir / "out.mp4", {}), zmtr::Unrecoverable)
            << name;
        EXPECT_FALSE(fs::exists(dir / "out.mp4")) << name;
    }
}

TEST(IndexRebuild, TellsAFileWithoutIndexFromAHealthyOne) {
    TempDir dir;
    const fs::path damaged = repairtest::makeRepairFixture("mp4-no-index-cut", dir.path());
    ASSERT_FALSE(damaged.empty());
    EXPECT_TRUE(zmtr::mp4::LacksIndex(damaged));
    EXPECT_FALSE(zmtr::mp4::LacksIndex(dir / "same-camera.mp4"));
    // Cut inside the movie box: the index is there in part only.
    const std::string whole = testsupport::readFile(dir / "same-camera.mp4");
    testsupport::writeFile(dir / "cut-in-moov.mp4", whole.substr(0, whole.size() - 100));
    EXPECT_TRUE(zmtr::mp4::LacksIndex(dir / "cut-in-moov.mp4"));
    testsupport::writeFile(dir / "text.mp4", "not a video at all, only some text in a file");
    EXPECT_FALSE(zmtr::mp4::LacksIndex(dir / "text.mp4"));
}

TEST(IndexRebuild, FindsAHealthyRecordingOfTheSameKindBesideTheInput) {
    TempDir dir, others, otherBrand, otherSize;
    const fs::path damaged = repairtest::makeRepairFixture("mp4-no-index-cut", dir.path());
    const fs::path otherDamaged = repairtest::makeRepairFixture("mp4-hevc-no-index", others.path());
    ASSERT_FALSE(damaged.empty() || otherDamaged.empty());
    ASSERT_FALSE(repairtest::makeRepairFixture("mov-pcm-no-index", otherBrand.path()).empty());
    ASSERT_FALSE(repairtest::makeRepairFixture("mp4-no-index-other-size", otherSize.path()).empty());
    fs::remove(damaged.string() + ".original");
    // Sorted before the right one: same brand with another codec, another brand with the same
    // codec, the same codec with another picture size, and a file without index.
    fs::copy_file(others / "same-camera.mp4", dir / "a-other-codec.mp4");
    fs::copy_file(otherBrand / "same-camera.mov", dir / "a-other-brand.mp4");
    fs::copy_file(otherSize / "same-camera.mp4", dir / "a-other-size.mp4");
    fs::copy_file(otherDamaged, dir / "a-no-index.mp4");
    EXPECT_EQ(zmtr::mp4::FindReference(damaged), dir / "same-camera.mp4");
    fs::remove(dir / "same-camera.mp4");
    EXPECT_EQ(zmtr::mp4::FindReference(damaged), std::nullopt);
}

TEST(IndexRebuild, StopsWhenAsked) {
    TempDir dir;
    const fs::path damaged = repairtest::makeRepairFixture("mp4-no-index", dir.path());
    ASSERT_FALSE(damaged.empty());
    std::atomic<bool> stop{true};
    zmtr::RepairContext context;
    context.stop = &stop;
    EXPECT_THROW(rebuildInto(damaged, dir / "same-camera.mp4", dir / "out.mp4", context),
                 zmtr::RepairStopped);
    EXPECT_FALSE(fs::exists(dir / "out.mp4"));
}

// Stopped while the samples are copied behind the scan: it ends, and leaves nothing behind.
TEST(IndexRebuild, StopsMidwayAndLeavesNothing) {
    TempDir dir;
    const fs::path damaged = repairtest::makeRepairFixture("mov-prores-pcm24-no-index", dir.path());  // megabytes of data
    ASSERT_FALSE(damaged.empty());
    const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    std::atomic<bool> stop{false};
    double stoppedAt = 0.0;
    zmtr::RepairContext context;
    context.stop = &stop;
    context.progress = [&](double percent) {
        if (percent >= 30.0 && !stop) {
            stoppedAt = percent;
            stop = true;
        }
    };
    EXPECT_THROW(rebuildInto(damaged, dir / "same-camera.mov", dir / "out.mov", context), zmtr::RepairStopped);
    EXPECT_LT(stoppedAt, 60.0) << "not stopped during the scan";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before);
}

// Whatever the media data holds, the rebuild ends: with a file, or with a reason.
TEST(IndexRebuild, GarbageDataEndsWithAReason) {
    TempDir dir;
    const fs::path fixture = repairtest::makeRepairFixture("mp4-no-index", dir.path());
    ASSERT_FALSE(fixture.empty());
    const std::string damaged = testsupport::readFile(fixture);
    const std::string header = damaged.substr(0, 48);  // ftyp, free and the mdat header
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        std::string data(1 << 20, '\0');
        for (char& byte : data) byte = static_cast<char>(random());
        if (round == 1) data.replace(300000, 200000, damaged.substr(48, 200000));  // real data inside garbage
        if (round == 2) data = damaged.substr(48, 150000) + data;                 // garbage after real data
        testsupport::writeFile(dir / "garbage.mp4", header + data);
        try {
            const auto report = rebuildInto(dir / "garbage.mp4", dir / "same-camera.mp4", dir / "out.mp4", {});
            EXPECT_GT(report.pictures, 0);
            EXPECT_EQ(repairtest::decodingErrors(dir / "out.mp4"), "") << "round " << round;
        } catch (const zmtr::Unrecoverable& error) {
            EXPECT_TRUE(round == 0 || round == 3) << "round " << round << ": " << error.what();
        }
    }
}

}  // namespace
