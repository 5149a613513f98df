// MP4/MOV recordings rebuilt without a healthy sibling: the file's own index where it no longer
// fits its data, media data carved off a card, and pictures that carry their parameter sets in
// band. Each is repaired as ZMTR does (no reference, unless the case gives one) and checked
// against the clip as it was before the damage.
#include "Dispatch.h"
#include "IndexRebuild.h"
#include "MediaProbe.h"
#include "PictureOrder.h"
#include "TempDir.h"
#include "TempOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>

namespace {

namespace fs = std::filesystem;
using repairtest::ProbedPacket;
using testsupport::TempDir;

struct Case {
    const char* fixture;
    bool withReference;    // the healthy same-camera file beside it is given, not only found there
    const char* finding;   // what the report says was done
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.fixture; }

// Frames of one stream, kept from the original (found again by their bytes), before or after the damage.
struct Matched {
    std::vector<double> video[2], audio[2];  // how much later each is shown; [0] before the damage
};

Matched matchAgainst(const std::vector<ProbedPacket>& original, const std::vector<ProbedPacket>& rebuilt,
                     std::uint64_t damage) {
    std::map<std::string, std::vector<const ProbedPacket*>> byBytes;
    for (const ProbedPacket& packet : original) byBytes[packet.hash].push_back(&packet);
    Matched matched;
    for (const ProbedPacket& packet : rebuilt) {
        const auto found = byBytes.find(packet.hash);
        if (found == byBytes.end() || found->second.size() != 1) continue;  // not found, or not only once
        const ProbedPacket& before = *found->second.front();
        const int side = static_cast<std::uint64_t>(before.position) < damage ? 0 : 1;
        (packet.type == 'v' ? matched.video : matched.audio)[side].push_back(packet.pts - before.pts);
    }
    return matched;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double spread(const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *high - *low;
}

double lastShown(const std::vector<ProbedPacket>& packets) {
    double last = 0.0;
    for (const ProbedPacket& packet : packets) last = std::max(last, packet.pts);
    return last;
}

std::size_t picturesBefore(const std::vector<ProbedPacket>& packets, std::uint64_t damage) {
    return static_cast<std::size_t>(std::count_if(packets.begin(), packets.end(), [&](const ProbedPacket& p) {
        return p.type == 'v' && static_cast<std::uint64_t>(p.position + p.size) <= damage;
    }));
}

std::uint64_t damageOffset(const fs::path& original) {
    std::ifstream in(original.string() + ".damage");
    std::uint64_t offset = 0;
    in >> offset;
    return offset;
}

// The repair into `output` as the tool writes it: into a temporary file, renamed at the end.
zmtr::RepairReport repairInto(const fs::path& input, const std::optional<fs::path>& reference, const fs::path& output) {
    zmtr::TempOutput file(output, 0644);
    zmtr::RepairReport report = zmtr::RepairInto(input, reference, {}, file, {});
    file.commit({});
    return report;
}

// The fixture with its original moved out of its folder: nothing healthy lies beside it.
fs::path makeAlone(const std::string& name, const TempDir& dir, fs::path& original) {
    const fs::path damaged = repairtest::makeRepairFixture(name, dir / "in");
    if (damaged.empty()) return {};
    fs::create_directories(dir / "kept");
    original = dir / "kept" / (damaged.filename().string() + ".original");
    fs::rename(damaged.string() + ".original", original);
    fs::rename(damaged.string() + ".damage", original.string() + ".damage");
    return damaged;
}

// A fixture made alone, and where its rebuilt file goes.
struct Alone {
    explicit Alone(const std::string& fixture)
        : damaged(makeAlone(fixture, dir, original)), out(dir / ("rebuilt" + damaged.extension().string())) {}
    TempDir dir;
    fs::path original;
    fs::path damaged;
    fs::path out;
};

// The test's name: its fixture's.
template <typename Param>
std::string fixtureName(const testing::TestParamInfo<Param>& param) {
    std::string name = param.param.fixture;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class OwnSetUpRebuild : public testing::TestWithParam<Case> {};

TEST_P(OwnSetUpRebuild, KeepsThePicturesBeforeTheDamageInSyncWithTheirSound) {
    const Case& c = GetParam();
    const Alone alone(c.fixture);
    const fs::path &dir = alone.dir.path(), &original = alone.original, &damaged = alone.damaged, &out = alone.out;
    ASSERT_FALSE(damaged.empty());
    std::optional<fs::path> reference;
    if (c.withReference) reference = dir / "in" / ("same-camera" + damaged.extension().string());

    const zmtr::RepairReport report = repairInto(damaged, reference, out);

    EXPECT_EQ(report.verdict, zmtr::RepairReport::Verdict::Mended);
    const auto done = std::find_if(report.findings.begin(), report.findings.end(),
                                   [&c](const zmtr::Finding& finding) { return finding.text == c.finding; });
    ASSERT_NE(done, report.findings.end()) << c.finding;
    EXPECT_EQ(done->code, repairprotocol::finding::kIndexRebuilt);
    EXPECT_EQ(repairtest::majorBrand(out), repairtest::majorBrand(original));
    EXPECT_EQ(repairtest::decodingErrors(out), "");

    const auto originalPackets = repairtest::probePackets(original);
    const auto rebuiltPackets = repairtest::probePackets(out);
    const std::uint64_t damage = damageOffset(original);
    const std::size_t before = picturesBefore(originalPackets, damage);
    const std::size_t kept = picturesBefore(rebuiltPackets, UINT64_MAX);
    EXPECT_GE(kept * 100, before * 95) << kept << " of " << before;
    EXPECT_EQ(repairtest::decodedPictures(out), static_cast<std::int64_t>(kept));
    ASSERT_EQ(report.streams.size(), 2u) << "pictures and sound";

    // Sound and pictures stay together, before the damage and after it, within one picture.
    const double picture = 1.0 / 25;
    const Matched matched = matchAgainst(originalPackets, rebuiltPackets, damage);
    ASSERT_GE(matched.video[0].size() * 100, before * 95) << "pictures not found again in the original";
    double syncError = 0.0;
    for (int side = 0; side < 2; ++side) {
        if (matched.video[side].empty() || matched.audio[side].empty()) continue;
        EXPECT_LE(spread(matched.video[side]), 0.001) << "pictures moved apart, side " << side;
        EXPECT_LE(spread(matched.audio[side]), 0.001) << "sound moved apart, side " << side;
        syncError = std::max(syncError, std::abs(median(matched.video[side]) - median(matched.audio[side])));
    }
    EXPECT_FALSE(matched.audio[0].empty()) << "no sound kept";
    EXPECT_LE(syncError, picture);
    // Nothing of the recording's time was lost, so none is added: the time line ends where it did.
    EXPECT_LE(lastShown(rebuiltPackets), lastShown(originalPackets) + picture);
    std::cout << c.fixture << ": " << kept << " pictures kept of " << before << " before the damage; sync error "
              << syncError * 1000 << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Recordings, OwnSetUpRebuild, testing::Values(
    Case{"mp4-own-index-stco-zeroed", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-own-index-stco-random", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-own-index-counts-disagree", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-own-index-stsz-random", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-hevc-own-index-stsz-random", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mov-pcm-own-index-stco-zeroed", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-own-index-junk", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-own-index-junk-front", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-own-index-junk-in-picture", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-own-index-junk-in-picture-head", false, "Index rebuilt from the data with the recording's own sample descriptions."},
    Case{"mp4-carved", false, "Index rebuilt from the data with reference same-camera.mp4."},
    Case{"mp4-carved-bare", true, "Index rebuilt from the data with reference same-camera.mp4."},
    Case{"mp4-carved-sound-first", false, "Index rebuilt from the data with reference same-camera.mp4."},
    Case{"mov-pcm-carved-sound-first", true, "Index rebuilt from the data with reference same-camera.mov."},
    Case{"mp4-inband-no-index", false, "Index rebuilt from the data with the parameter sets the pictures carry."},
    Case{"mp4-inband-no-index-cut", false, "Index rebuilt from the data with the parameter sets the pictures carry."},
    Case{"mp4-hevc-inband-no-index", false, "Index rebuilt from the data with the parameter sets the pictures carry."},
    Case{"mp4-inband-carved", false, "Index rebuilt from the data with the parameter sets the pictures carry."}),
    fixtureName<Case>);

struct TimesCase {
    const char* fixture;
    const char* timesFinding;    // what the report says of the index's times
    std::size_t picturesLeftOut;  // damaged, or up to the next key picture after a damaged one
    std::size_t soundGaps;        // runs of sound frames left out: the frame before each lasts up to the next one kept
};

std::ostream& operator<<(std::ostream& out, const TimesCase& c) { return out << c.fixture; }

class OwnIndexTimes : public testing::TestWithParam<TimesCase> {};

// Where the index's times still hold, the rebuilt file shows every picture (and sound frame)
// when and as long as the recording did: a frame rate that changes (30, 15, then 24 a second) and B-pictures shown out of their
// decoding order come out with the original's stamps, not spaced evenly; pictures and sound of
// every codec the rebuild finds in the data are found with the set-up of the file's own index.
TEST_P(OwnIndexTimes, ThePicturesKeepTheStampsTheirIndexGives) {
    const TimesCase& c = GetParam();
    const Alone alone(c.fixture);
    const fs::path &original = alone.original, &damaged = alone.damaged, &out = alone.out;
    ASSERT_FALSE(damaged.empty());

    const zmtr::RepairReport report = repairInto(damaged, std::nullopt, out);

    EXPECT_EQ(report.verdict, zmtr::RepairReport::Verdict::Mended);
    const auto times = std::find_if(report.findings.begin(), report.findings.end(), [](const zmtr::Finding& finding) {
        return finding.code == repairprotocol::finding::kIndexTimesKept;
    });
    ASSERT_NE(times, report.findings.end());
    EXPECT_EQ(times->text, c.timesFinding);
    EXPECT_EQ(repairtest::decodingErrors(out), "");

    // Packets found again by their bytes, where those are the original's only once (a steady tone
    // repeats its sound).
    std::map<std::string, std::vector<const ProbedPacket*>> originalByBytes;
    const auto originalPackets = repairtest::probePackets(original);
    for (const ProbedPacket& packet : originalPackets) originalByBytes[packet.hash].push_back(&packet);
    std::size_t pictures = 0, matched = 0, moved = 0, longer = 0, unique = 0;
    for (const auto& [hash, packets] : originalByBytes) unique += !hash.empty() && packets.size() == 1;
    double largest = 0.0;
    for (const ProbedPacket& packet : repairtest::probePackets(out)) {
        pictures += packet.type == 'v';
        const auto found = originalByBytes.find(packet.hash);
        if (packet.hash.empty() || found == originalByBytes.end() || found->second.size() != 1) continue;
        const ProbedPacket& before = *found->second.front();
        if (before.type != packet.type) continue;
        ++matched;
        const double difference = std::abs(packet.pts - before.pts);
        largest = std::max(largest, difference);
        if (difference > 1e-6 || packet.key != before.key) ++moved;
        if (std::abs(packet.duration - before.duration) > 1e-6) ++longer;
    }
    const auto originalPictures = static_cast<std::size_t>(
        std::count_if(originalPackets.begin(), originalPackets.end(), [](const ProbedPacket& p) { return p.type == 'v'; }));
    EXPECT_EQ(pictures + c.picturesLeftOut, originalPictures);
    EXPECT_GE(matched * 100, unique * 95) << matched << " of " << unique;
    EXPECT_GE(unique * 2, originalPackets.size()) << "too few packets to tell apart";
    EXPECT_EQ(moved, 0u) << "largest difference " << largest << " s";
    EXPECT_EQ(longer, c.soundGaps) << "packets that last another time than the original's";
    std::cout << c.fixture << ": " << pictures << " of " << originalPictures << " pictures, " << matched
              << " packets found again, " << moved << " with other stamps (largest difference " << largest * 1000 << " ms)\n";
}

INSTANTIATE_TEST_SUITE_P(Recordings, OwnIndexTimes, testing::Values(
    TimesCase{"mp4-own-index-changing-rate-stco-zeroed", "The pictures keep the times the index gives them and its key pictures.", 0, 0},
    TimesCase{"mov-own-index-changing-rate-pcm-stco-zeroed", "The pictures keep the times the index gives them and its key pictures.", 0, 0},
    TimesCase{"mp4-own-index-junk", "The pictures keep the times the index gives them and its key pictures.", 0, 1},
    TimesCase{"mp4-own-index-junk-in-picture", "The pictures keep the times the index gives them and its key pictures.", 20, 0},
    TimesCase{"mp4-own-index-junk-in-picture-head", "The pictures keep the times the index gives them and its key pictures.", 20, 0},
    TimesCase{"mov-prores-pcm24-own-index-stco-zeroed", "The pictures keep the times the index gives them.", 0, 0},
    TimesCase{"mov-mjpeg-alaw-own-index-stco-zeroed", "The pictures keep the times the index gives them.", 0, 0},
    TimesCase{"mp4-mpeg4-ac3-own-index-stco-zeroed", "The pictures keep the times the index gives them and its key pictures.", 0, 0},
    TimesCase{"mp4-mp3-own-index-stco-zeroed", "The pictures keep the times the index gives them and its key pictures.", 0, 0},
    TimesCase{"3gp-h263-aac-own-index-stco-zeroed", "The pictures keep the times the index gives them and its key pictures.", 0, 0},
    TimesCase{"mp4-own-index-counts-disagree",
              "The pictures keep the times the index gives them and its key pictures; the last 50 of 150, which its "
              "time table does not reach, follow at its usual step.", 0, 0}),
    fixtureName<TimesCase>);

// An index that still describes its data, damaged or cut as that may be, is the remux's to mend.
TEST(OwnIndexFit, AnIndexThatStillDescribesItsDataIsLeftToTheRemux) {
    for (const char* name : {"healthy-mp4", "mp4-cut", "mp4-zeroed", "mov-garbage", "mp4-hevc-cut", "mp4-subtitles-cut",
                             "3gp-cut"}) {
        TempDir dir;
        const fs::path file = repairtest::makeRepairFixture(name, dir.path());
        ASSERT_FALSE(file.empty()) << name;
        EXPECT_FALSE(zmtr::mp4::OwnIndexDoesNotFit(file)) << name;
    }
}

// The reason that asks for a healthy recording is given only where one would help: pictures
// without parameter sets in the data, or sound whose layout the data does not show.
// The refusal of `name` made alone, without the healthy recording beside it.
std::optional<zmtr::Unrecoverable> refusalAlone(const char* name) {
    TempDir dir;
    fs::path original;
    const fs::path damaged = makeAlone(name, dir, original);
    if (damaged.empty()) {
        ADD_FAILURE() << name << " not made";
        return std::nullopt;
    }
    fs::remove(dir / "in" / ("same-camera" + damaged.extension().string()));
    std::optional<zmtr::Unrecoverable> refusal;
    try {
        repairInto(damaged, std::nullopt, dir / "out");
        ADD_FAILURE() << name << " rebuilt without a reference";
    } catch (const zmtr::Unrecoverable& error) {
        refusal = error;
    }
    EXPECT_FALSE(fs::exists(dir / "out")) << name;
    return refusal;
}

TEST(OwnSetUpRebuild, AsksForAReferenceOnlyWhereTheDataLacksTheSetUp) {
    for (const char* name : {"mp4-no-index-cut", "mov-pcm-inband-no-index", "mp4-carved", "mp4-hevc-no-index",
                             "mov-prores-pcm24-no-index", "mov-mjpeg-pcm-no-index", "mp4-mpeg4-aac-no-index",
                             "3gp-h263-aac-no-index", "mov-dv-pcm-no-index"}) {
        const auto refusal = refusalAlone(name);
        ASSERT_TRUE(refusal) << name;
        EXPECT_EQ(refusal->reason, repairprotocol::reason::kNoIndex) << name << ": " << refusal->what();
    }
}

// Where no reference would let the pictures be found, the reason says which codec they are, and
// asks for none.
TEST(OwnSetUpRebuild, NamesTheCodecNoReferenceCouldHelpWith) {
    const std::pair<const char*, const char*> cases[] = {
        {"mp4-vp9-no-index", "VP9 video"},
        {"mov-dnxhd-no-index", "DNxHD video"},
        {"mov-mpeg2-pcm-no-index", "MPEG-2 video"},
        {"m4a-sound-only-no-index", "no pictures of a codec the index can be rebuilt for"}};
    for (const auto& [name, named] : cases) {
        const auto refusal = refusalAlone(name);
        ASSERT_TRUE(refusal) << name;
        const std::string message = refusal->what();
        EXPECT_EQ(refusal->reason, repairprotocol::reason::kUnsupportedCodec) << name << ": " << message;
        EXPECT_NE(message.find(named), std::string::npos) << name << ": " << message;
        EXPECT_EQ(message.find("No index"), std::string::npos) << name << ": " << message;
        EXPECT_EQ(message.find("--reference"), std::string::npos) << name << ": " << message;
    }
}

// A sequence cut off after its key picture and the next one in decoding order (shown three
// pictures later, its B-pictures lost) keeps their places: the step of the counts is the
// stream's, seen in the sequence before it.
TEST(PictureOrder, ASequenceCutShortKeepsThePlacesOfItsPictures) {
    using zmtr::mp4::PictureOrder;
    const std::vector<PictureOrder> order{{0, 0}, {0, 8}, {0, 4}, {0, 2}, {0, 6}, {1, 0}, {1, 8}};
    const std::vector<std::int64_t> slots{0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(zmtr::mp4::presentationSlots(order, slots), (std::vector<std::int64_t>{0, 4, 2, 1, 3, 5, 9}));
}

}  // namespace
