// The check that the first pictures decode, made early beside the scan: its answer stands only
// for the pictures it looked at; where the scan ends with others first, they are checked again.
#include "EarlyPictureCheck.h"

#include "MediaProbe.h"
#include "PictureCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using zmtr::mp4::SampleIndex;

// Checks that EarlyPictureCheck answers for the final list of pictures, whatever list it was
// offered before. Two lists are cut from the same recording, one that decodes and one that does
// not, and each case offers one list and asks about another. The expected answer follows the final
// list in every case.
SampleIndex picturesFrom(const std::vector<repairtest::ProbedPacket>& packets, std::size_t count) {
    SampleIndex index;
    for (const auto& packet : packets) {
        if (packet.type != 'v' || index.video.size() == count) continue;
        zmtr::mp4::VideoSample sample;
        sample.offset = static_cast<std::uint64_t>(packet.position);
        sample.size = static_cast<std::uint32_t>(packet.size);
        sample.key = packet.key;
        index.video.push_back(sample);
    }
    return index;
}

TEST(EarlyPictureCheck, AnswersForThePicturesTheScanEndsWith) {
    testsupport::TempDir dir;
    const fs::path damaged = repairtest::makeRepairFixture("mp4-no-index-size-zero", dir.path());
    ASSERT_FALSE(damaged.empty());
    const fs::path original = damaged.string() + ".original";
    const auto packets = repairtest::probePackets(original);
    // Reads the original, since the packet positions were probed there.
    zmtr::mp4::InputFile input(original);
    const zmtr::mp4::ReferenceRecording reference(dir.path() / "same-camera.mp4");

    const std::size_t count = zmtr::mp4::kFirstPicturesChecked;
    const SampleIndex good = picturesFrom(packets, count);
    ASSERT_EQ(good.video.size(), count);
    SampleIndex bad = good;  // starts with the bytes of a picture that refers to others
    // Shifts the window by one picture and keeps its length: were count 3, good would hold
    // pictures 1 to 3 and bad 2 to 4.
    bad.video.erase(bad.video.begin());
    bad.video.push_back(picturesFrom(packets, count + 1).video.back());
    // Settles with the direct check that the two lists really differ in outcome, otherwise the
    // cases below would prove nothing.
    ASSERT_TRUE(zmtr::mp4::firstPicturesDecode(input, good, reference));
    ASSERT_FALSE(zmtr::mp4::firstPicturesDecode(input, bad, reference));

    struct Case {
        const char* what;
        const SampleIndex* offered;
        const SampleIndex* final;
        bool decode;
    };
    SampleIndex few = good;
    few.video.resize(count - 1);
    // Where offered and final disagree, repeating the early answer would fail: good offered and
    // bad final must give false.
    for (const Case& c : {Case{"the same pictures", &good, &good, true}, Case{"the same bad pictures", &bad, &bad, false},
                          Case{"a bad start dropped", &bad, &good, true}, Case{"a good start dropped", &good, &bad, false},
                          Case{"too few offered", &few, &good, true}, Case{"fewer in the end", &good, &few, true}}) {
        // A new check for each case, so no answer carries over from the one before.
        zmtr::mp4::EarlyPictureCheck check(input, reference);
        check.offer(*c.offered);
        EXPECT_EQ(check.firstPicturesDecode(*c.final), c.decode) << c.what;
    }
}

}  // namespace
