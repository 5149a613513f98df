// The check a mended file must pass before it is reported mended: the rules on their own, then
// on written files that lost a track, went out of sync, or changed their picture rate, and the
// remux's tally of what it wrote against the same measure read back from its file.
#include "Fixtures.h"
#include "MendedCheck.h"
#include "TempDir.h"
#include "TolerantRemux.h"
#include "mp4/IndexRebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace fs = std::filesystem;
namespace finding = repairprotocol::finding;
namespace reason = repairprotocol::reason;

// The reason the check gives, or "" when the file passes.
std::string reasonOf(const std::function<void()>& check) {
    try {
        check();
        return "";
    } catch (const zmtr::Unrecoverable& refused) {
        return std::string(refused.reason);
    }
}

zmtr::RecordingShape recording(std::map<std::string, int> tracks, double rate) {
    zmtr::RecordingShape shape;
    shape.tracks = std::move(tracks);
    shape.pictureRate = rate;
    return shape;
}

zmtr::MendedMeasure written(std::map<std::string, int> tracks, double picturesEnd, std::vector<double> soundEnds, double rate) {
    zmtr::MendedMeasure measure;
    measure.tracks = std::move(tracks);
    measure.picturesEnd = picturesEnd;
    measure.soundEnds = std::move(soundEnds);
    measure.pictureRate = rate;
    measure.decodeTries = 3;
    return measure;
}

zmtr::MendedMeasure drifting(double seconds, double allowed) {
    zmtr::MendedMeasure measure = written({{"video", 1}, {"audio", 1}}, 4.8, {4.8}, 25);
    measure.drifts = {{seconds, 2.7, allowed}};
    return measure;
}

struct RuleCase {
    const char* what;
    std::optional<zmtr::RecordingShape> recording;
    zmtr::MendedMeasure written;
    std::vector<std::string_view> findings;
    std::string reason;  // "" when it passes
    int tracksSeen;
};

TEST(MendedCheck, WhatTheRecordingHeldIsThereOrAFindingSaysWhy) {
    const auto undecodable = [] {
        zmtr::MendedMeasure measure = written({{"video", 1}, {"audio", 1}}, 4.8, {4.8}, 25);
        measure.undecodedAt = {4.0};
        return measure;
    }();
    const RuleCase cases[] = {
        {"all there", recording({{"video", 1}, {"audio", 2}}, 30), written({{"video", 1}, {"audio", 2}}, 4.8, {4.8, 4.79}, 30), {}, "", 3},
        {"two sound tracks merged into one", recording({{"video", 1}, {"audio", 2}}, 30),
         written({{"video", 1}, {"audio", 1}}, 4.8, {4.8}, 30), {}, std::string(reason::kTracksLost), 3},
        {"the one left out is named", recording({{"video", 1}, {"audio", 2}}, 30),
         written({{"video", 1}, {"audio", 1}}, 4.8, {4.8}, 30), {finding::kTrackLeftOut}, "", 3},
        {"one named, two gone", recording({{"video", 1}, {"audio", 2}, {"data", 1}}, 30),
         written({{"video", 1}, {"audio", 1}}, 4.8, {4.8}, 30), {finding::kTrackLeftOut}, std::string(reason::kTracksLost), 4},
        {"no recording to compare with", std::nullopt, written({{"video", 1}}, 4.8, {}, 30), {finding::kTrackLeftOut}, "", 2},
        {"slow motion", recording({{"video", 1}, {"audio", 1}}, 30), written({{"video", 1}, {"audio", 1}}, 9.5, {4.8}, 15.1), {},
         std::string(reason::kOutOfSync), 2},
        {"apart, but the data was cut", recording({{"video", 1}, {"audio", 1}}, 30),
         written({{"video", 1}, {"audio", 1}}, 6.0, {4.5}, 30), {finding::kCut}, "", 2},
        {"in sync at another rate", recording({{"video", 1}, {"audio", 1}}, 30),
         written({{"video", 1}, {"audio", 1}}, 4.8, {4.8}, 15.1), {}, std::string(reason::kWrongPictureRate), 2},
        {"the sound timed the pictures", recording({{"video", 1}, {"audio", 1}}, 30),
         written({{"video", 1}, {"audio", 1}}, 4.8, {4.8}, 24), {finding::kRateFromSound}, "", 2},
        {"a rate no camera records", std::nullopt, written({{"video", 1}}, 4.8, {}, 1000), {},
         std::string(reason::kWrongPictureRate), 1},
        {"pictures that do not decode", recording({{"video", 1}, {"audio", 1}}, 25), undecodable, {},
         std::string(reason::kPicturesUndecodable), 2},
        {"sound lost its pictures inside the file", recording({{"video", 1}, {"audio", 1}}, 25),
         drifting(0.3, 0.12), {finding::kDamageSkipped}, std::string(reason::kOutOfSync), 2},
        {"sound ahead inside the file", recording({{"video", 1}, {"audio", 1}}, 25), drifting(-0.2, 0.12), {},
         std::string(reason::kOutOfSync), 2},
        {"sound within the interleaving's play", recording({{"video", 1}, {"audio", 1}}, 25), drifting(0.1, 0.12), {}, "", 2},
    };
    for (const RuleCase& test : cases) {
        SCOPED_TRACE(test.what);
        zmtr::RepairReport report;
        for (const std::string_view code : test.findings) report.findings.push_back({code, "why"});
        EXPECT_EQ(reasonOf([&] { zmtr::CheckMended(test.recording, test.written, report); }), test.reason);
        EXPECT_EQ(report.tracksSeen, test.tracksSeen);
    }
}

// The file ffmpeg writes with `arguments`, put into a repair's temporary output and checked
// against `model`.
// With `measured`, that tally stands for the file's packets, as the remux gives its own.
std::string verify(const fs::path& model, std::vector<std::string> arguments, const testsupport::TempDir& dir,
                   const std::vector<std::string_view>& findings = {},
                   std::optional<zmtr::PacketTally> measured = std::nullopt) {
    const fs::path made = dir / "made.mp4";
    arguments.push_back(made.string());
    if (!testsupport::runFfmpeg(arguments)) return "ffmpeg failed";
    zmtr::TempOutput output(dir / "out.mp4", 0644);
    const std::string bytes = testsupport::readFile(made);
    EXPECT_EQ(output.writeAt(0, bytes.data(), bytes.size()), 0);
    zmtr::RepairReport report;
    report.verdict = zmtr::RepairReport::Verdict::Mended;
    for (const std::string_view code : findings) report.findings.push_back({code, "why"});
    return reasonOf([&] { zmtr::VerifyMended(model, output, report, {}, std::move(measured)); });
}

TEST(MendedCheck, AWrittenFileThatLostATrackOrItsTimingIsRefused) {
    testsupport::TempDir dir;
    const fs::path damaged = testsupport::makeRepairFixture("mp4-two-sounds-no-index", dir.path());
    ASSERT_FALSE(damaged.empty());
    const fs::path camera = dir / "same-camera.mp4";

    const std::string in = camera.string();
    EXPECT_EQ(verify(camera, {"-i", in, "-map", "0", "-c", "copy"}, dir), "");
    // What the rebuild once wrote: one sound track where the recording had two.
    const std::vector<std::string> oneSound = {"-i", in, "-map", "0:v", "-map", "0:a:0", "-c", "copy"};
    EXPECT_EQ(verify(camera, oneSound, dir), reason::kTracksLost);
    EXPECT_EQ(verify(camera, oneSound, dir, {finding::kTrackLeftOut}), "");
    // Pictures at half their rate: they end long after the sound.
    const std::vector<std::string> slow = {"-itsscale:v", "2", "-i", in, "-i", in, "-map", "0:v", "-map", "1:a", "-c", "copy"};
    EXPECT_EQ(verify(camera, slow, dir), reason::kOutOfSync);
    EXPECT_EQ(verify(camera, slow, dir, {finding::kCut}), reason::kWrongPictureRate);
}

// Packets of an interleaved file: one picture of 40 ms, then `soundRun` seconds of sound in
// packets of 20 ms whenever the sound lags the pictures, for `seconds`; the sound's stamps from
// `from` seconds of the file on are `shift` later.
std::vector<zmtr::PlacedPacket> interleaved(double seconds, double soundRun, double from = 0, double shift = 0) {
    std::vector<zmtr::PlacedPacket> packets;
    std::int64_t position = 0;
    double picture = 0, sound = 0;
    while (picture < seconds) {
        packets.push_back({position++, 0, picture, picture + 0.04});
        picture += 0.04;
        while (sound < picture + soundRun - 0.04) {
            const double at = sound + (sound >= from ? shift : 0);
            packets.push_back({position++, 1, at, at + 0.02});
            sound += 0.02;
        }
    }
    return packets;
}

TEST(MendedCheck, SoundThatLosesItsPicturesInsideTheFileDriftsFromItsUsualLead) {
    struct DriftCase {
        const char* what;
        std::vector<zmtr::PlacedPacket> packets;
        bool outOfSync;
    };
    // Pictures that go on after a gap ahead of their sound: the sound before their first run is
    // the one written before the gap.
    std::vector<zmtr::PlacedPacket> gap = interleaved(6, 0.04);
    for (zmtr::PlacedPacket& packet : gap)
        if (packet.position >= static_cast<std::int64_t>(gap.size() / 2)) packet.start += 1.5, packet.end += 1.5;
    const auto resumed = std::find_if(gap.begin() + static_cast<std::ptrdiff_t>(gap.size() / 2), gap.end(),
                                      [](const zmtr::PlacedPacket& packet) { return packet.stream == 0; });
    std::rotate(gap.begin() + static_cast<std::ptrdiff_t>(gap.size() / 2), resumed, resumed + 1);
    for (std::size_t i = 0; i < gap.size(); ++i) gap[i].position = static_cast<std::int64_t>(i);
    std::vector<zmtr::PlacedPacket> shuffled = interleaved(6, 0.04, 3, 0.3);
    std::reverse(shuffled.begin(), shuffled.end());  // the file's order is the packets' places, not the order they came in
    const DriftCase cases[] = {
        {"in step", interleaved(6, 0.04), false},
        {"runs of a second", interleaved(20, 1.0), false},
        {"the same offset throughout", interleaved(6, 0.04, 0, 0.3), false},
        {"sound late from the middle on", interleaved(6, 0.04, 3, 0.3), true},
        {"sound early from the middle on", interleaved(6, 0.04, 3, -0.2), true},
        {"a picture's time late", interleaved(6, 0.04, 3, 0.04), false},
        {"late, with runs of a second", interleaved(20, 1.0, 10, 1.5), true},
        {"read in another order", shuffled, true},
        {"a gap, the pictures going on first", gap, false},
    };
    for (const DriftCase& test : cases) {
        SCOPED_TRACE(test.what);
        const std::vector<zmtr::SoundDrift> drifts = zmtr::SoundDrifts(test.packets, 0, {1});
        ASSERT_EQ(drifts.size(), 1u);
        EXPECT_EQ(std::abs(drifts[0].seconds) > drifts[0].allowed, test.outOfSync)
            << drifts[0].seconds << " s at " << drifts[0].at << " s, allowed " << drifts[0].allowed;
    }
    // Too few runs of pictures to tell which lead is the usual one.
    EXPECT_TRUE(zmtr::SoundDrifts(interleaved(0.2, 0.04), 0, {1}).empty());
}

// The remux's own tally of `input`, written into a file in `dir`.
zmtr::RemuxResult remuxOf(const fs::path& input, const testsupport::TempDir& dir) {
    zmtr::TempOutput output(dir / ("remux" + input.extension().string()), 0644);
    return zmtr::TolerantRemux(input, output, {});
}

// A tally taken while writing is checked as packets read back would be; the tracks are still
// counted in the file written, and a file that cannot be read again is still refused.
TEST(MendedCheck, ATallyTakenWhileWritingIsCheckedWithTheTracksOfTheFileWritten) {
    testsupport::TempDir dir;
    const fs::path damaged = testsupport::makeRepairFixture("mp4-two-sounds-no-index", dir.path());
    ASSERT_FALSE(damaged.empty());
    const fs::path camera = dir / "same-camera.mp4";
    const std::string in = camera.string();
    EXPECT_EQ(verify(camera, {"-i", in, "-map", "0", "-c", "copy"}, dir, {}, remuxOf(camera, dir).written), "");
    const std::vector<std::string> oneSound = {"-i", in, "-map", "0:v", "-map", "0:a:0", "-c", "copy"};
    EXPECT_EQ(verify(camera, oneSound, dir, {}, remuxOf(camera, dir).written), reason::kTracksLost);
    // The sound of the tally ends 2 s before its pictures, whatever the file written holds.
    const fs::path cut = dir / "short-sound.mp4";
    ASSERT_TRUE(testsupport::runFfmpeg({"-t", "2", "-i", in, "-i", in, "-map", "1:v", "-map", "0:a:0", "-c", "copy", cut.string()}));
    EXPECT_EQ(verify(camera, {"-i", in, "-map", "0", "-c", "copy"}, dir, {}, remuxOf(cut, dir).written), reason::kOutOfSync);

    zmtr::TempOutput noise(dir / "noise.mp4", 0644);
    const std::string bytes(1 << 16, '\x5a');
    ASSERT_EQ(noise.writeAt(0, bytes.data(), bytes.size()), 0);
    zmtr::RepairReport report;
    EXPECT_EQ(reasonOf([&] { zmtr::VerifyMended(std::nullopt, noise, report, {}, remuxOf(camera, dir).written); }),
              reason::kNothingPlayable);
}

// What a writer tallied as it wrote is what reading its file back measures: the same tracks,
// ends, picture rate and sound drift, and the same pictures decoded.
void expectTheMeasureOfReadingBack(zmtr::PacketTally tally, zmtr::TempOutput& output) {
    const zmtr::ReadOnlyDemuxer file(
        [&output](std::uint64_t offset, void* bytes, std::size_t size) { return output.readAt(offset, bytes, size); },
        output.size(), {});
    ASSERT_TRUE(file.format());
    const zmtr::MendedMeasure readBack = zmtr::Measure(file, {});
    const zmtr::MendedMeasure written = tally.finish(*file.format());
    EXPECT_EQ(written.tracks, readBack.tracks);
    ASSERT_EQ(written.picturesEnd.has_value(), readBack.picturesEnd.has_value());
    if (readBack.picturesEnd) {
        EXPECT_NEAR(*written.picturesEnd, *readBack.picturesEnd, 0.1);
    }
    ASSERT_EQ(written.soundEnds.size(), readBack.soundEnds.size());
    for (std::size_t i = 0; i < readBack.soundEnds.size(); ++i) EXPECT_NEAR(written.soundEnds[i], readBack.soundEnds[i], 0.1);
    EXPECT_NEAR(written.pictureRate, readBack.pictureRate, readBack.pictureRate * 0.01);
    EXPECT_EQ(written.decodeTries, readBack.decodeTries);
    EXPECT_GT(written.decodeTries, 0);
    EXPECT_EQ(written.undecodedAt, readBack.undecodedAt);
    ASSERT_EQ(written.drifts.size(), readBack.drifts.size());
    for (std::size_t i = 0; i < readBack.drifts.size(); ++i) {
        EXPECT_NEAR(written.drifts[i].seconds, readBack.drifts[i].seconds, 0.05);
        EXPECT_NEAR(written.drifts[i].allowed, readBack.drifts[i].allowed, 0.05);
    }
}

TEST(MendedCheck, TheRemuxMeasuresWhatItWroteAsReadingItBackWould) {
    for (const char* fixture : {"mp4-cut", "mkv-cut", "avi-no-index", "ts-garbage", "wmv-cut", "nut-garbage"}) {
        SCOPED_TRACE(fixture);
        testsupport::TempDir dir;
        const fs::path input = testsupport::makeRepairFixture(fixture, dir.path());
        ASSERT_FALSE(input.empty());
        zmtr::TempOutput output(dir / ("out" + input.extension().string()), 0644);
        zmtr::RemuxResult remux = zmtr::TolerantRemux(input, output, {});
        ASSERT_TRUE(remux.written);
        expectTheMeasureOfReadingBack(std::move(*remux.written), output);
    }
}

// The rebuild gives the muxer stand-ins for the samples the kernel copied: the tally still holds
// the key pictures' own bytes, so they decode as the file's do.
TEST(MendedCheck, TheRebuildMeasuresWhatItWroteAsReadingItBackWould) {
    for (const char* fixture : {"mp4-no-index", "mov-pcm-no-index-zeroed", "mp4-two-sounds-no-index", "mp4-mpeg4-ac3-no-index-zeroed"}) {
        SCOPED_TRACE(fixture);
        testsupport::TempDir dir;
        const fs::path input = testsupport::makeRepairFixture(fixture, dir.path());
        ASSERT_FALSE(input.empty());
        zmtr::TempOutput output(dir / ("out" + input.extension().string()), 0644);
        zmtr::mp4::Rebuilt rebuilt = zmtr::mp4::RebuildIndex(input, dir / ("same-camera" + input.extension().string()), output, {});
        expectTheMeasureOfReadingBack(std::move(rebuilt.written), output);
    }
    testsupport::TempDir dir;
    const fs::path input = testsupport::makeRepairFixture("mp4-own-index-stco-zeroed", dir.path());
    ASSERT_FALSE(input.empty());
    zmtr::TempOutput output(dir / "out.mp4", 0644);
    zmtr::mp4::Rebuilt rebuilt = zmtr::mp4::RebuildFromOwnIndex(input, output, {});
    expectTheMeasureOfReadingBack(std::move(rebuilt.written), output);
}

}  // namespace
