// The save's copy: permission bits, and an old target that survives every way a save can end
// early (a failure, a stop, a signal, a kill).
#include "FileSizeLimit.h"
#include "ProcessRun.h"
#include "TempDir.h"
#include "platform/FileDescriptor.h"
#include "platform/SafeFileCopy.h"

#include <QString>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::SaveOutcome;

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Stops when asked for the `stopAt`-th time (never when 0).
class StopAtBlock final : public platform::CopyControl {
public:
    explicit StopAtBlock(int stopAt = 0) : m_stopAt(stopAt) {}
    // The count goes up first, so a stop at 1 comes at the first question and 0 never matches.
    bool StopRequested() override { return ++m_asked == m_stopAt; }

private:
    int m_stopAt;
    int m_asked = 0;
};

int modeOf(const std::filesystem::path& path) {
    struct stat status {};
    // A file that is not there gives -1, which equals no set of permission bits, so the comparison
    // fails instead of passing by chance.
    return ::stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
}

// Hidden names are listed too, so a temporary file that was left behind shows up. The names are
// sorted because a directory gives them in no fixed order.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The umask belongs to the whole process, so it is put back at the end of the scope, also when an
// ASSERT leaves the test early. Copying is ruled out, as a second destructor would set it once
// more.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_previous;
};

struct ModeCase {
    mode_t umask;
    int source;
    int saved;  // what cp gives a new copy
};

TEST(SafeFileCopyTest, TheCopyGetsTheSourcesOrTheGivenPermissionBitsLessTheUmaskAsCpGives) {
    // The umask takes bits away and adds none: 0644 under 077 becomes 0600, while 0664 under 002
    // stays as it is, because others have no write bit to lose.
    const ModeCase cases[] = {{022, 0600, 0600}, {022, 0644, 0644}, {022, 0755, 0755}, {077, 0644, 0600}, {002, 0664, 0664}};
    for (const ModeCase& test : cases) {
        SCOPED_TRACE(test.source);
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "source", "video");
        ASSERT_EQ(::chmod((dir / "source").c_str(), static_cast<mode_t>(test.source)), 0);
        testsupport::writeFile(dir / "old", "an older save, world-readable");
        ::chmod((dir / "old").c_str(), 0644);
        const UmaskScope mask(test.umask);
        // "old" is already there with 0644 and "new" is not. With a source of 0600, the saved file
        // must not keep the wider bits of the file it replaces.
        for (const char* target : {"new", "old"}) {
            StopAtBlock control;
            EXPECT_EQ(platform::SafeFileCopy(q(dir / "source"), q(dir / target), control).outcome, SaveOutcome::Saved);
            EXPECT_EQ(modeOf(dir / target), test.saved) << target;
            EXPECT_EQ(testsupport::readFile(dir / target), "video");
        }
        // Bits given take the place of the copied file's own: a mended working file, its owner's
        // only, is saved with its source's bits.
        testsupport::writeFile(dir / "mended", "video");
        ASSERT_EQ(::chmod((dir / "mended").c_str(), 0600), 0);
        StopAtBlock control;
        // The working file has 0600, but the source's bits are passed in, so with 0644 and a umask
        // of 022 the result is 0644. The umask applies to given bits as well.
        EXPECT_EQ(platform::SafeFileCopy(q(dir / "mended"), q(dir / "saved"), control, test.source).outcome, SaveOutcome::Saved);
        EXPECT_EQ(modeOf(dir / "saved"), test.saved);
    }
}

TEST(SafeFileCopyTest, AFailedOrStoppedSaveLeavesTheOldTargetWholeAndNoFileBehind) {
    testsupport::TempDir dir;
    const std::string video(4 * 1024 * 1024, 'v');
    testsupport::writeFile(dir / "source", video);
    testsupport::writeFile(dir / "target", "earlier copy");
    {
        // The source has 4 MiB and the limit is 1 MiB, so the save fails after a good part has
        // been written, not at its start.
        const testsupport::FileSizeLimit limit(1024 * 1024);  // the disk fills up half-way
        StopAtBlock control;
        const platform::SaveResult result = platform::SafeFileCopy(q(dir / "source"), q(dir / "target"), control);
        EXPECT_EQ(result.outcome, SaveOutcome::Failed);
        // EFBIG is what a write past the file size limit reports. Finding it here shows that
        // cleaning up after the failure did not overwrite the error.
        EXPECT_EQ(result.error, EFBIG);  // the system's reason comes with the failure
    }
    // The first stop comes before any block is written, the second when 2999 blocks are.
    for (int stopAt : {1, 3000}) {
        StopAtBlock control(stopAt);
        EXPECT_EQ(platform::SafeFileCopy(q(dir / "source"), q(dir / "target"), control).outcome, SaveOutcome::Stopped);
    }
    EXPECT_EQ(testsupport::readFile(dir / "target"), "earlier copy");
    // Only the two files made above may be left, so the temporary file has to go after a failure
    // as well as after a stop.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"source", "target"}));
}

TEST(SafeFileCopyTest, ASaveLongerThanItsWriteBehindIsWholeAndOneStoppedLateLeavesTheOldTarget) {
    // Long enough for writeback to be started, waited for and, for the writer, caught up with.
    testsupport::TempDir dir;
    // The odd 333 bytes make the file end inside a page.
    std::string video(200 * 1024 * 1024 + 333, '\0');
    // The first byte of each 4096-byte page carries the low eight bits of the page's number, so a
    // page that is lost or moved a short way shows. The marks repeat every 256 pages, which is 1
    // MiB.
    for (std::size_t at = 0; at < video.size(); at += 4096) video[at] = static_cast<char>(at / 4096);
    testsupport::writeFile(dir / "source", video);
    StopAtBlock whole;
    EXPECT_EQ(platform::SafeFileCopy(q(dir / "source"), q(dir / "copy"), whole).outcome, SaveOutcome::Saved);
    // As a plain bool, a mismatch does not print 200 MiB.
    EXPECT_TRUE(testsupport::readFile(dir / "copy") == video);

    testsupport::writeFile(dir / "target", "earlier copy");
    StopAtBlock late(350000);  // past 170 MiB
    EXPECT_EQ(platform::SafeFileCopy(q(dir / "source"), q(dir / "target"), late).outcome, SaveOutcome::Stopped);
    EXPECT_EQ(testsupport::readFile(dir / "target"), "earlier copy");
    // "copy" is from the finished save above. No temporary file of the stopped one may stand
    // beside it.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"copy", "source", "target"}));
}

TEST(SafeFileCopyTest, OnlyTheLeftoversOfOurOwnSavesAreRemovedByTheNextSaveIntoTheFolder) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "source", "video");
    const std::vector<std::string> ours = {".orvane-save-Ab3dE5g7", ".orvane-save-00000000"};
    // A leftover's name is the prefix and exactly eight more characters. "short" has five and
    // "Ab3dE5g7x" nine, so neither belongs to a save, however close it looks.
    const std::vector<std::string> others = {".orvane-save-short", ".orvane-save-Ab3dE5g7x", "clip.mp4.Ab3dE5", "notes.txt"};
    for (const std::string& name : ours) testsupport::writeFile(dir / name, "left by a killed save");
    for (const std::string& name : others) testsupport::writeFile(dir / name, "someone else's");
    // "Folder00" has the right eight characters, but it is a folder. It must outlast the save, so
    // the name alone may not decide what is removed.
    std::filesystem::create_directory(dir / ".orvane-save-Folder00");
    for (const std::string& name : ours) EXPECT_TRUE(platform::IsSaveTemporaryName(QString::fromStdString(name)));
    for (const std::string& name : others) EXPECT_FALSE(platform::IsSaveTemporaryName(QString::fromStdString(name)));

    StopAtBlock control;
    ASSERT_EQ(platform::SafeFileCopy(q(dir / "source"), q(dir / "saved"), control).outcome, SaveOutcome::Saved);
    std::vector<std::string> expected = others;
    // The names in `ours` are missing from this list, and so is the temporary file of the save
    // that has just ended.
    expected.insert(expected.end(), {".orvane-save-Folder00", "saved", "source"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
}

// A save from a FIFO, ended by a signal once its temporary file has data.
struct SignalCase {
    int signal;
    bool leavesTemporary;  // only a kill, which nothing can catch
};

TEST(SafeFileCopyTest, ASaveEndedByASignalLeavesTheOldTargetAndATerminatedOneNoFile) {
    const SignalCase cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGKILL, true}};
    for (const SignalCase& test : cases) {
        SCOPED_TRACE(test.signal);
        testsupport::TempDir dir;
        // A FIFO as the source lets the test hold the save in the middle: as long as the writing
        // end stays open, the save sees no end of file and cannot finish by itself.
        ASSERT_EQ(::mkfifo((dir / "source").c_str(), 0600), 0);
        testsupport::writeFile(dir / "target", "earlier copy");
        testsupport::ProcessLaunch launch;
        launch.executable = SAVE_STANDIN;
        launch.argv = {"save_standin", (dir / "source").string(), (dir / "target").string()};
        testsupport::RunningProcess save(launch);
        const platform::FileDescriptor feed(::open((dir / "source").c_str(), O_WRONLY | O_CLOEXEC));  // waits for the save
        ASSERT_TRUE(feed);
        const std::string block(64 * 1024, 'v');
        ASSERT_TRUE(platform::WriteAll(feed.Get(), block.data(), block.size()));
        // The signal must wait for this. Sent before the temporary file exists, it would find
        // nothing to clean up, and the test would prove nothing.
        const auto temporaryHasData = [&] {
            for (const std::string& name : namesIn(dir.path()))
                if (platform::IsSaveTemporaryName(QString::fromStdString(name)) && std::filesystem::file_size(dir / name) > 0) return true;
            return false;
        };
        ASSERT_TRUE(testsupport::waitUntil(temporaryHasData, std::chrono::seconds(30)));

        save.kill(test.signal);
        const testsupport::ProcessResult result = save.wait(std::chrono::seconds(30));
        // The process has to die of the signal itself. One that caught it, cleaned up and then
        // exited normally would hide from its parent why it ended.
        EXPECT_EQ(result.termSignal, test.signal);
        EXPECT_EQ(testsupport::readFile(dir / "target"), "earlier copy");
        // Source and target make two names. After SIGKILL the temporary file is the third, as no
        // code of the process can run any more to remove it.
        EXPECT_EQ(namesIn(dir.path()).size(), test.leavesTemporary ? 3u : 2u);
    }
}

}  // namespace
