/*
 * Runs the block copy on real streams and compares the target file with the source bytes. The
 * cases cover sizes around the block limit, a stop in the middle, and errors on either side. Each
 * copy has a scope of its own, because the target is complete on disk only after its stream is
 * closed.
 */
#include "TempDir.h"
#include "workflow/RepairCopy.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace {

std::string randomBytes(std::size_t size) {
    // Seeded with the size, so the same size gives the same bytes in every run and a failure can
    // be repeated.
    std::mt19937 generator(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

struct Streams {
    std::FILE* source;
    std::FILE* target;
    // Closing also flushes the target, so it must happen before the file is read back. A stream
    // that did not open is null, which fclose does not accept.
    ~Streams() {
        if (source) std::fclose(source);
        if (target) std::fclose(target);
    }
};

TEST(RepairCopyTest, CopiesEverySizeExactly) {
    // Nothing, one byte, exactly one block, one byte into a second block, and a larger size that
    // is not a round number.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, kRepairBlockSize, kRepairBlockSize + 1, std::size_t{3} * 1024 * 1024 + 7}) {
        testsupport::TempDir dir;
        const std::string bytes = randomBytes(size);
        testsupport::writeFile(dir / "source", bytes);
        {
            Streams s{std::fopen((dir / "source").c_str(), "rb"), std::fopen((dir / "target").c_str(), "wb")};
            EXPECT_EQ(CopyInBlocks(s.source, s.target, [] { return false; }), CopyOutcome::Completed) << size;
        }
        EXPECT_EQ(testsupport::readFile(dir / "target"), bytes) << "size " << size;
    }
}

TEST(RepairCopyTest, StopIsAskedOncePerBlockReadAndTheStoppedBlockIsNotWritten) {
    testsupport::TempDir dir;
    const std::string bytes = randomBytes(kRepairBlockSize * 4);
    testsupport::writeFile(dir / "source", bytes);
    int asked = 0;
    {
        Streams s{std::fopen((dir / "source").c_str(), "rb"), std::fopen((dir / "target").c_str(), "wb")};
        // The first two questions are answered with no and their blocks are written. The third
        // comes after the third block was read, so that block is dropped and two of the four reach
        // the target.
        EXPECT_EQ(CopyInBlocks(s.source, s.target, [&] { return ++asked == 3; }), CopyOutcome::Stopped);
    }
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(testsupport::readFile(dir / "target"), bytes.substr(0, kRepairBlockSize * 2));
}

TEST(RepairCopyTest, ReadAndWriteErrorsEndTheCopy) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "source", randomBytes(kRepairBlockSize * 64));
    {
        // A folder opens as a stream on this system but cannot be read.
        Streams s{std::fopen(dir.path().c_str(), "rb"), std::fopen((dir / "target").c_str(), "wb")};
        ASSERT_NE(s.source, nullptr);
        EXPECT_EQ(CopyInBlocks(s.source, s.target, [] { return false; }), CopyOutcome::ReadFailed);
    }
    {
        // On Linux, /dev/full opens like a file but fails every write as if the disk were full.
        Streams s{std::fopen((dir / "source").c_str(), "rb"), std::fopen("/dev/full", "wb")};
        // Without a buffer the error shows in the write itself and not in a later flush. The call
        // must come before anything else is done with the stream.
        std::setvbuf(s.target, nullptr, _IONBF, 0);
        EXPECT_EQ(CopyInBlocks(s.source, s.target, [] { return false; }), CopyOutcome::WriteFailed);
    }
}

}  // namespace
