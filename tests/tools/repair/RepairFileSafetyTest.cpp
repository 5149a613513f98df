// ZMTR's files in a folder others may write: its temporary file is never reached through a
// link, outputs are files whatever their names look like to libavformat.
#include "RepairRun.h"

#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The index of a recording that was never finished is missing: the file ends where it would start.
fs::path interruptedRecording(const fs::path& healthy, const fs::path& folder) {
    const std::string bytes = testsupport::readFile(healthy);
    testsupport::writeFile(folder / "interrupted.mp4", bytes.substr(0, bytes.rfind("moov") - 4));
    return folder / "interrupted.mp4";
}

testsupport::ProcessResult runRepairIn(const fs::path& folder, const std::vector<std::string>& arguments) {
    testsupport::ProcessLaunch launch = repairtest::repairLaunch(arguments);
    launch.workingDirectory = folder.string();
    return testsupport::runProcess(launch);
}

// The three ways ZMTR writes: a healthy file's copy, the tolerant remux of a cut one, and the
// rebuilt index of one without, which moves the index to the front by reading the file back.
struct Way {
    std::string name;
    std::vector<std::string> arguments;  // all but OUTPUT
};
std::vector<Way> waysOfWriting(const fs::path& folder) {
    const fs::path healthy = repairtest::makeFixture("healthy-mp4", folder);
    const fs::path cut = repairtest::makeFixture("mp4-cut", folder);
    if (healthy.empty() || cut.empty()) return {};
    const fs::path interrupted = interruptedRecording(healthy, folder);
    return {{"copy", {healthy.string()}},
            {"remux", {cut.string()}},
            {"rebuild", {"--reference", healthy.string(), interrupted.string()}}};
}

// Every way of writing into names libavformat would take for protocols.
TEST(RepairFiles, OutputsNamedLikeProtocolsAreFilesOnEveryWay) {
    TempDir dir;
    const std::vector<Way> ways = waysOfWriting(dir / "in");
    ASSERT_FALSE(HasFailure());
    for (const std::string folder : {"a:b", "pipe:x", "file:d"}) {
        fs::create_directories(dir / "out" / folder);
        for (const Way& way : ways) {
            const std::string output = folder + "/" + way.name + ".mp4";
            std::vector<std::string> arguments = way.arguments;
            arguments.push_back(output);
            const testsupport::ProcessResult r = runRepairIn(dir / "out", arguments);
            EXPECT_EQ(r.exitCode, 0) << output << ": " << r.err;
            EXPECT_GT(repairtest::decodedPictures(dir / "out" / output), 0) << output;
        }
        EXPECT_EQ(repairtest::folderEntries(dir / "out" / folder),
                  (std::vector<std::string>{"copy.mp4", "rebuild.mp4", "remux.mp4"}))
            << folder;
        const std::string name = folder.substr(0, folder.find(':'));
        EXPECT_FALSE(fs::exists(dir / "out" / name)) << folder;
    }
    EXPECT_EQ(repairtest::folderEntries(dir / "out"), (std::vector<std::string>{"a:b", "file:d", "pipe:x"}));
}

// Someone who may write the folder swaps the temporary file for a link to a file of theirs the
// moment it appears, as fast as the system tells them it did.
class LinkPlanter {
public:
    LinkPlanter(const fs::path& folder, const fs::path& victim) : folder_(folder), victim_(victim) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
        thread_ = std::thread([this] { plant(); });
    }
    ~LinkPlanter() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    int planted() const { return planted_; }

private:
    void plant() {
        alignas(inotify_event) char events[4096];
        while (!done_) {
            const ssize_t got = ::read(fd_, events, sizeof events);
            if (got <= 0) {
                std::this_thread::yield();
                continue;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                const std::string name = event->len ? event->name : "";
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (name.find(".zmtr-") == std::string::npos || !plantedNames_.insert(name).second) continue;
                std::error_code ignored;
                fs::remove(folder_ / name, ignored);
                fs::create_symlink(victim_, folder_ / name, ignored);
                if (!ignored) ++planted_;
            }
        }
    }
    fs::path folder_, victim_;
    std::set<std::string> plantedNames_;  // its own links appear too
    int fd_ = -1;
    std::atomic<bool> done_{false};
    std::atomic<int> planted_{0};
    std::thread thread_;
};

TEST(RepairFiles, ATemporaryFileSwappedForALinkNeverWritesThroughIt) {
    TempDir dir;
    const fs::path cut = repairtest::makeFixture("mp4-cut", dir / "in");
    ASSERT_FALSE(HasFailure());
    fs::create_directories(dir / "shared");
    testsupport::writeFile(dir / "victim", "precious");
    constexpr int kTries = 20;
    int refused = 0, overwritten = 0;
    LinkPlanter planter(dir / "shared", dir / "victim");
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const testsupport::ProcessResult r = repairtest::runRepair({cut.string(), (dir / "shared" / "out.mp4").string()});
        if (testsupport::readFile(dir / "victim") != "precious") {
            ++overwritten;
            testsupport::writeFile(dir / "victim", "precious");
        }
        EXPECT_FALSE(fs::is_symlink(dir / "shared" / "out.mp4")) << attempt;
        EXPECT_EQ(r.err.find(".zmtr-"), std::string::npos) << r.err;
        if (r.exitCode == 2) ++refused;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir / "shared")) fs::remove(entry.path(), ignored);
    }
    EXPECT_GT(planter.planted(), 0);
    EXPECT_EQ(overwritten, 0) << "of " << kTries;
    std::printf("links planted %d in %d runs; victim overwritten %d times; %d runs refused to rename a replaced file\n",
                planter.planted(), kTries, overwritten, refused);
}

// As cp gives a copy: INPUT's permission bits less the umask, on a healthy copy and a mended file.
TEST(RepairFiles, TheOutputGetsTheInputsPermissionsLessTheUmask) {
    TempDir dir;
    const fs::path healthy = repairtest::makeFixture("healthy-mp4", dir / "in");
    const fs::path cut = repairtest::makeFixture("mp4-cut", dir / "in");
    ASSERT_FALSE(HasFailure());
    for (const fs::path& input : {healthy, cut}) {
        for (const mode_t mode : {0600, 0640, 0644, 0664, 0444, 0755}) {
            for (const mode_t mask : {022, 077, 002, 0}) {
                fs::permissions(input, static_cast<fs::perms>(mode));
                const fs::path output = dir / "out.mp4";
                const mode_t previous = ::umask(mask);
                const testsupport::ProcessResult r = repairtest::runRepair({input.string(), output.string()});
                ::umask(previous);
                ASSERT_EQ(r.exitCode, 0) << r.err;
                struct stat status {};
                ASSERT_EQ(::stat(output.c_str(), &status), 0);
                EXPECT_EQ(status.st_mode & 07777, mode & ~mask)
                    << input.filename() << std::oct << " mode 0" << mode << " umask 0" << mask;
                fs::remove(output);
            }
        }
        fs::permissions(input, static_cast<fs::perms>(0644));
    }
}

// ZMTR as a user other than root, who would be let write anything.
testsupport::ProcessResult runRepairAsNobody(const std::vector<std::string>& arguments) {
    testsupport::ProcessLaunch launch = repairtest::repairLaunch(arguments);
    if (::geteuid() != 0) return testsupport::runProcess(launch);
    launch.argv[0] = launch.executable;
    launch.argv.insert(launch.argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    launch.executable = "/usr/bin/setpriv";
    return testsupport::runProcess(launch);
}

// A folder the caller may write, holding outputs they may not: their own read-only file, and
// (when the test runs as root) another user's. cp refuses both; so does ZMTR, touching neither.
TEST(RepairFiles, AnOutputTheCallerMayNotWriteIsRefused) {
    TempDir dir;
    fs::permissions(dir.path(), static_cast<fs::perms>(0755));
    fs::create_directories(dir / "shared");
    fs::permissions(dir / "shared", static_cast<fs::perms>(0777));
    const fs::path input = repairtest::makeFixture("mp4-cut", dir / "shared");
    ASSERT_FALSE(HasFailure());
    fs::permissions(input, static_cast<fs::perms>(0644));
    const bool root = ::geteuid() == 0;
    const uid_t caller = root ? 65534 : ::geteuid();
    struct Case {
        std::string name;
        uid_t owner;
        mode_t mode;
    };
    std::vector<Case> refused = {{"own-read-only.mp4", caller, 0444}};
    if (root) refused.push_back({"someone-elses.mp4", 0, 0644});
    for (const Case& c : refused) {
        const fs::path output = dir / "shared" / c.name;
        testsupport::writeFile(output, "theirs");
        if (root) {
            ASSERT_EQ(::chown(output.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        }
        fs::permissions(output, static_cast<fs::perms>(c.mode));
        const testsupport::ProcessResult r = runRepairAsNobody({input.string(), output.string()});
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "ZMTR: Cannot write " + output.string() + ": Permission denied\n");
        EXPECT_TRUE(testsupport::readFile(output) == "theirs") << c.name;
    }
    // One they may write is replaced.
    const fs::path writable = dir / "shared" / "own.mp4";
    testsupport::writeFile(writable, "old");
    if (root) {
        ASSERT_EQ(::chown(writable.c_str(), caller, static_cast<gid_t>(-1)), 0);
    }
    const testsupport::ProcessResult r = runRepairAsNobody({input.string(), writable.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(repairtest::decodedPictures(writable), 0);
    std::vector<std::string> expected = {input.filename().string(), "own-read-only.mp4", "own.mp4"};
    if (root) expected.push_back("someone-elses.mp4");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(repairtest::folderEntries(dir / "shared"), expected);
}

// A disk that stops taking data (here: a file size limit, which ZMTR inherits) ends each way of
// writing with the system's reason, naming the user's file, never the temporary one, and
// leaves nothing behind.
TEST(RepairFiles, AWriteErrorNamesTheOutputAndTheSystemsReason) {
    TempDir dir;
    const std::vector<Way> ways = waysOfWriting(dir / "in");
    ASSERT_FALSE(HasFailure());
    fs::create_directories(dir / "out");
    const fs::path output = dir / "out" / "out.mp4";
    for (const Way& way : ways) {
        std::vector<std::string> arguments = way.arguments;
        arguments.push_back(output.string());
        testsupport::ProcessResult r;
        {
            const testsupport::FileSizeLimit limit(64 << 10);
            r = repairtest::runRepair(arguments);
        }
        EXPECT_EQ(r.exitCode, 2) << way.name;
        EXPECT_EQ(r.err, "ZMTR: Cannot write " + output.string() + ": File too large\n") << way.name;
        EXPECT_TRUE(fs::is_empty(dir / "out")) << way.name;
    }
}

// An input so damaged that no writer can make a file of it is the input's fault (status 1 with
// the reason), not an I/O error.
TEST(RepairFiles, AnInputNoWriterCanTakeIsUnrecoverable) {
    TempDir dir;
    const fs::path cut = repairtest::makeFixture("mxf-cut", dir.path());
    ASSERT_FALSE(HasFailure());
    const testsupport::ProcessResult r = repairtest::runRepair({cut.string(), (dir / "out.mxf").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.rfind("The file is damaged, but it cannot be written again: the mxf writer", 0), 0u) << r.err;
    EXPECT_EQ(repairtest::folderEntries(dir.path()), std::vector<std::string>{"cut.mxf"});
}

}  // namespace
