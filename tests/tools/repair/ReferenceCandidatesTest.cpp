// Which siblings the search for a reference recording looks at, in which order, and that a stop
// ends the search.
#include "IndexRebuild.h"
#include "ReadDeadline.h"
#include "ReferenceCandidates.h"
#include "ReferenceRecording.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& path : paths) out.push_back(path.filename().string());
    return out;
}

void touch(const fs::path& file, std::chrono::hours age) {
    testsupport::writeFile(file, "x");
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

TEST(ReferenceCandidates, OnlyRecordingsOfTheFolderNearestFirst) {
    TempDir dir, elsewhere;
    const fs::path input = dir / "C0005.MP4";
    touch(input, std::chrono::hours(0));
    touch(dir / "C0004.MP4", std::chrono::hours(1));
    touch(dir / "C0003.MP4", std::chrono::hours(2));
    touch(dir / "C0006.mov", std::chrono::hours(3));
    touch(dir / "D0001.mp4", std::chrono::hours(0));  // another camera's numbering, however recent
    touch(dir / "C0005.txt", std::chrono::hours(0));
    touch(dir / "C0005.mkv", std::chrono::hours(0));
    touch(dir / "out.mp4", std::chrono::hours(0));
    touch(dir / "original.mp4", std::chrono::hours(0));
    fs::create_directory(dir / "C0009.mp4");
    touch(elsewhere / "C0007.mp4", std::chrono::hours(0));
    fs::create_symlink(elsewhere / "C0007.mp4", dir / "C0007.mp4");  // leads out of the folder
    fs::create_symlink(dir / "C0003.MP4", dir / "C0008.mp4");        // the same file again
    fs::create_symlink(dir / "out.mp4", dir / "C0002.mp4");          // the output under another name
    fs::create_hard_link(input, dir / "C0001.mp4");                  // the input under another name

    EXPECT_EQ(names(zmtr::mp4::ReferenceCandidates(input, {input, dir / "original.mp4", dir / "out.mp4"}, 8)),
              (std::vector<std::string>{"C0004.MP4", "C0003.MP4", "C0006.mov", "D0001.mp4"}));
    EXPECT_EQ(names(zmtr::mp4::ReferenceCandidates(input, {input, dir / "original.mp4", dir / "out.mp4"}, 2)),
              (std::vector<std::string>{"C0004.MP4", "C0003.MP4"}));
}

TEST(ReferenceCandidates, AStopEndsTheSearch) {
    TempDir dir;
    const fs::path damaged = testsupport::makeRepairFixture("mp4-no-index-cut", dir.path());
    ASSERT_FALSE(damaged.empty());
    ASSERT_EQ(zmtr::mp4::FindReference(damaged), dir / "same-camera.mp4");
    std::atomic<bool> stop{true};
    zmtr::RepairContext stopped;
    stopped.stop = &stop;
    EXPECT_THROW(zmtr::mp4::FindReference(damaged, {}, {}, stopped), zmtr::RepairStopped);
    // Never the output, even when it is the one healthy recording there.
    EXPECT_EQ(zmtr::mp4::FindReference(damaged, {}, dir / "same-camera.mp4"), std::nullopt);
}

// The time a candidate is given bounds libavformat's reading of it: past it, the candidate is
// not read, and the search goes on to the next one.
TEST(ReferenceCandidates, ACandidateIsReadOnlyForTheTimeItIsGiven) {
    TempDir dir;
    ASSERT_FALSE(testsupport::makeRepairFixture("mp4-no-index-cut", dir.path()).empty());
    const zmtr::RepairContext unattended;
    const zmtr::mp4::ReadDeadline ample(unattended, std::chrono::minutes(1));
    EXPECT_NO_THROW(zmtr::mp4::ReferenceRecording(dir / "same-camera.mp4", ample.callback()));
    const zmtr::mp4::ReadDeadline past(unattended, -std::chrono::seconds(1));
    EXPECT_THROW(zmtr::mp4::ReferenceRecording(dir / "same-camera.mp4", past.callback()), zmtr::Unrecoverable);
}

}  // namespace
