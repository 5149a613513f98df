// The block copy beneath the repair and save jobs, on real files and FIFOs.
#include "TempDir.h"
#include "platform/BlockCopy.h"
#include "platform/FileDescriptor.h"

#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::CopyOutcome;
using platform::kCopyBlockSize;

// Seeding with the size gives the same bytes for the same size in every run, so a failure can be
// repeated.
std::string randomBytes(std::size_t size) {
    std::mt19937 generator(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// Stops when asked for the `stopAt`-th time (never when 0) and counts the questions.
class CountingControl final : public platform::CopyControl {
public:
    explicit CountingControl(int stopAt = 0) : m_stopAt(stopAt) {}
    // The count goes up before the comparison, so the first question is number 1 and a `stopAt` of
    // 0 is never met. True is the answer to one question only: a copy that asked again after its
    // stop would be told to go on, and the count would show it.
    bool StopRequested() override { return ++asked == m_stopAt; }
    int asked = 0;

private:
    int m_stopAt;
};

platform::FileDescriptor openPath(const std::filesystem::path& path, int how) {
    // The mode 0600 takes effect only when `how` holds O_CREAT and the file is new.
    return platform::FileDescriptor(::open(path.c_str(), how | O_CLOEXEC, 0600));
}

struct CopyRun {
    CopyOutcome outcome;
    std::vector<std::uint64_t> reported;
};

// Both descriptors close on return, before a test reads the target back by its path. O_TRUNC
// empties a target that is already there, so bytes of an earlier copy cannot pass for bytes of
// this one.
CopyRun copyFile(const std::filesystem::path& from, const std::filesystem::path& to, platform::CopyControl& control) {
    // For a FIFO this open waits until a writer has opened the other end.
    const platform::FileDescriptor source = openPath(from, O_RDONLY);
    const platform::FileDescriptor target = openPath(to, O_WRONLY | O_CREAT | O_TRUNC);
    CopyRun run{};
    run.outcome = platform::CopyInBlocks(source.Get(), target.Get(), control, [&](std::uint64_t n) { run.reported.push_back(n); });
    return run;
}

TEST(BlockCopyTest, CopiesEverySizeExactlyAndReportsHowFarItCame) {
    // The sizes lie around the edges of a block: nothing, less than one, exactly one and one byte
    // more. The last one ends seven bytes past a whole number of MiB.
    const std::size_t sizes[] = {0, 1, kCopyBlockSize, kCopyBlockSize + 1, 256 * 1024, 3 * 1024 * 1024 + 7};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        testsupport::TempDir dir;
        const std::string bytes = randomBytes(size);
        testsupport::writeFile(dir / "source", bytes);
        CountingControl control;
        const CopyRun run = copyFile(dir / "source", dir / "target", control);
        EXPECT_EQ(run.outcome, CopyOutcome::Completed);
        EXPECT_EQ(testsupport::readFile(dir / "target"), bytes);
        // The division rounds up: size 0 asks 0 times, size 1 once, and one byte more than a block
        // twice. The end of the source must therefore be found without another question.
        EXPECT_EQ(control.asked, static_cast<int>((size + kCopyBlockSize - 1) / kCopyBlockSize));  // once per block read
        EXPECT_TRUE(std::is_sorted(run.reported.begin(), run.reported.end()));
        // The reported numbers are running totals, not the length of each step, so they may not
        // fall and the last one is the whole size. For an empty source no report at all is fine
        // too and counts as 0.
        EXPECT_EQ(run.reported.empty() ? 0 : run.reported.back(), size);
    }
}

// The disk space a file holds, space set aside past its end included.
std::uint64_t allocatedBytes(const std::filesystem::path& path) {
    struct stat status {};
    // st_blocks counts units of 512 bytes, whatever block size the file system itself works with.
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_blocks) * 512 : 0;
}

TEST(BlockCopyTest, AStopLeavesTheBlockItWasAskedForAndAllAfterItUnwritten) {
    // Within the first stretch, and far into the file where the stretches have come and gone.
    for (int stopAt : {1, 3, 700, 5000}) {
        SCOPED_TRACE(stopAt);
        testsupport::TempDir dir;
        // 6000 blocks put even the latest stop, at question 5000, well before the end of the
        // source.
        const std::string bytes = randomBytes(kCopyBlockSize * 6000);
        testsupport::writeFile(dir / "source", bytes);
        CountingControl control(stopAt);
        EXPECT_EQ(copyFile(dir / "source", dir / "target", control).outcome, CopyOutcome::Stopped);
        EXPECT_EQ(control.asked, stopAt);
        // The question comes before its block is written, so a stop at question 3 leaves two
        // blocks and a stop at question 1 leaves an empty file.
        const std::size_t written = kCopyBlockSize * (stopAt - 1);
        EXPECT_EQ(testsupport::readFile(dir / "target"), bytes.substr(0, written));
        // Space the copy set aside for the rest of the source is given back.
        EXPECT_LE(allocatedBytes(dir / "target"), written + 64 * 1024);
    }
}

// Refuses every wait in the system, as a job's control does once Stop has been confirmed.
class RefusingControl final : public platform::CopyControl {
public:
    bool StopRequested() override { return true; }
    // The function passed in is the wait itself. Returning false without calling it tells the copy
    // that the wait did not take place, so whatever would have been read there is missing.
    bool WaitInSystem(const std::function<void()>&) override { return false; }
};

TEST(BlockCopyTest, ACopyThatMayNotWaitReadsNothing) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "source", "data");
    RefusingControl control;
    EXPECT_EQ(copyFile(dir / "source", dir / "target", control).outcome, CopyOutcome::Stopped);
    // The target exists all the same, because copyFile creates it before the copy begins.
    EXPECT_EQ(testsupport::readFile(dir / "target"), "");
}

TEST(BlockCopyTest, AFifoIsCopiedAsItsWriterFeedsIt) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string bytes = randomBytes(kCopyBlockSize * 1000 + 3);
    // The writer needs a thread of its own, since each end of a FIFO waits in open for the other.
    // Its descriptor closes when the lambda ends, and that close is what gives the reader its end
    // of file.
    std::thread writer([&] {
        const platform::FileDescriptor fifo = openPath(dir / "fifo", O_WRONLY);
        for (std::size_t at = 0; at < bytes.size(); at += 1000) platform::WriteAll(fifo.Get(), bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at));
    });
    CountingControl control;
    const CopyRun run = copyFile(dir / "fifo", dir / "target", control);
    // The thread must be joined before it goes out of scope, as destroying a joinable std::thread
    // ends the program. It also uses `bytes` and `dir` by reference.
    writer.join();
    EXPECT_EQ(run.outcome, CopyOutcome::Completed);
    EXPECT_EQ(testsupport::readFile(dir / "target"), bytes);
}

TEST(BlockCopyTest, ACopyBetweenFileSystemsIsWholeAndStopsWhereAsked) {
    // A memory file lies on a file system of its own, which the kernel's own copy cannot reach.
    const std::string bytes = randomBytes(3 * 1024 * 1024 + 11);
    for (const bool intoMemory : {true, false}) {
        for (const int stopAt : {0, 2500}) {
            SCOPED_TRACE(testing::Message() << "into memory " << intoMemory << ", stop at " << stopAt);
            testsupport::TempDir dir;
            const platform::FileDescriptor memory(::memfd_create("copy", MFD_CLOEXEC));
            ASSERT_TRUE(memory);
            if (!intoMemory) {
                ASSERT_TRUE(platform::WriteAll(memory.Get(), bytes.data(), bytes.size()));
                // Writing has moved the offset to the end, and a copy that read on from there
                // would find nothing.
                ASSERT_EQ(::lseek(memory.Get(), 0, SEEK_SET), 0);
            } else {
                testsupport::writeFile(dir / "file", bytes);
            }
            const platform::FileDescriptor file = openPath(dir / "file", intoMemory ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC);
            CountingControl control(stopAt);
            const CopyOutcome outcome = intoMemory ? platform::CopyInBlocks(file.Get(), memory.Get(), control)
                                                   : platform::CopyInBlocks(memory.Get(), file.Get(), control);
            // A stop at question 2500 leaves 2499 whole blocks, while a `stopAt` of 0 leaves
            // everything.
            const std::string expected = stopAt ? bytes.substr(0, kCopyBlockSize * (stopAt - 1)) : bytes;
            EXPECT_EQ(outcome, stopAt ? CopyOutcome::Stopped : CopyOutcome::Completed);
            std::string copied;
            if (intoMemory) {
                // The memory file has no path to read it back by. Seeking to the end gives its
                // length, and pread then reads from 0 whatever the offset is.
                copied.resize(static_cast<std::size_t>(::lseek(memory.Get(), 0, SEEK_END)));
                ASSERT_EQ(::pread(memory.Get(), copied.data(), copied.size(), 0), static_cast<ssize_t>(copied.size()));
            } else {
                copied = testsupport::readFile(dir / "file");
            }
            EXPECT_EQ(copied.size(), expected.size());
            // Comparing to a plain bool keeps a failure from printing megabytes of random bytes.
            // The sizes are compared first to say more about what went wrong.
            EXPECT_TRUE(copied == expected);
        }
    }
}

TEST(BlockCopyTest, ReadAndWriteErrorsEndTheCopy) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "source", randomBytes(kCopyBlockSize * 64));
    // This control never stops, so both outcomes below can come only from the errors.
    CountingControl control;
    {
        // A folder opens but cannot be read.
        const platform::FileDescriptor folder = openPath(dir.path(), O_RDONLY);
        const platform::FileDescriptor target = openPath(dir / "target", O_WRONLY | O_CREAT | O_TRUNC);
        EXPECT_EQ(platform::CopyInBlocks(folder.Get(), target.Get(), control), CopyOutcome::ReadFailed);
    }
    // /dev/full can be opened and written to like a file, but each write fails as if the disk were
    // full.
    EXPECT_EQ(copyFile(dir / "source", "/dev/full", control).outcome, CopyOutcome::WriteFailed);
}

}  // namespace
