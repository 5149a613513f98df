// What ZMTR promises its caller whatever the file: arguments, refusing to overwrite its input,
// no partial output, progress lines, the report line, and ending on a stop signal.
#include "RepairRun.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sstream>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(RepairCli, WrongArgumentsEndWithTheUsageAndStatus2) {
    TempDir dir;
    testsupport::writeFile(dir / "a.mp4", "x");
    const std::vector<std::vector<std::string>> wrong = {
        {}, {(dir / "a.mp4").string()}, {"--progress", (dir / "a.mp4").string()},
        {(dir / "a.mp4").string(), (dir / "b.mp4").string(), (dir / "c.mp4").string()},
        {"--fast", (dir / "a.mp4").string(), (dir / "b.mp4").string()},
        {"--reference", (dir / "a.mp4").string(), (dir / "b.mp4").string()},
        {"--copy-of", "", (dir / "a.mp4").string(), (dir / "b.mp4").string()}};
    for (const auto& arguments : wrong) {
        const testsupport::ProcessResult r = repairtest::runRepair(arguments);
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(arguments);
        EXPECT_EQ(r.err.rfind("usage: ZMTR [--reference HEALTHY] [--copy-of ORIGINAL] [--no-healthy-copy] [--progress] INPUT OUTPUT", 0), 0u) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "b.mp4"));
}

TEST(RepairCli, RefusesAnOutputThatIsTheInputUnderAnyName) {
    TempDir dir;
    const fs::path input = repairtest::makeFixture("mp4-cut", dir / "clips");
    ASSERT_FALSE(HasFailure());
    const std::string bytes = testsupport::readFile(input);
    fs::create_symlink(input, dir / "clips" / "link.mp4");
    fs::create_hard_link(input, dir / "clips" / "hard.mp4");
    const auto before = repairtest::folderEntries(dir / "clips");
    const std::vector<fs::path> sameFile = {input, dir / "clips" / "link.mp4", dir / "clips" / "hard.mp4",
                                            dir / "clips" / ".." / "clips" / input.filename()};
    for (const fs::path& output : sameFile) {
        const testsupport::ProcessResult r = repairtest::runRepair({input.string(), output.string()});
        EXPECT_EQ(r.exitCode, 2) << output;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(testsupport::readFile(input), bytes);
        EXPECT_EQ(repairtest::folderEntries(dir / "clips"), before);
    }
}

TEST(RepairCli, InputOrOutputFolderThatCannotBeUsedIsStatus2WithoutOutput) {
    TempDir dir;
    const fs::path input = repairtest::makeFixture("mp4-cut", dir.path());
    ASSERT_FALSE(HasFailure());
    const testsupport::ProcessResult missingInput = repairtest::runRepair({(dir / "none.mp4").string(), (dir / "out.mp4").string()});
    EXPECT_EQ(missingInput.exitCode, 2);
    EXPECT_NE(missingInput.err.find("none.mp4"), std::string::npos) << missingInput.err;
    const testsupport::ProcessResult missingFolder = repairtest::runRepair({input.string(), (dir / "no" / "out.mp4").string()});
    EXPECT_EQ(missingFolder.exitCode, 2);
    EXPECT_EQ(lineCount(missingFolder.err), 1u) << missingFolder.err;
    EXPECT_FALSE(fs::exists(dir / "out.mp4"));
}

// libavformat takes "name:rest" for a protocol and follows playlists; ZMTR reads its input only.
TEST(RepairCli, PathsAreFilesAndTheInputNeverOpensAnotherFile) {
    TempDir dir;
    const fs::path clip = repairtest::makeFixture("mp4-cut", dir.path());
    ASSERT_FALSE(HasFailure());
    fs::rename(clip, dir / "take:1.mp4");
    const testsupport::ProcessResult colon = repairtest::runRepair({(dir / "take:1.mp4").string(), (dir / "take:2.mp4").string()});
    EXPECT_EQ(colon.exitCode, 0) << colon.err;
    EXPECT_TRUE(fs::exists(dir / "take:2.mp4"));

    const fs::path healthy = repairtest::makeFixture("healthy-ts", dir.path());
    ASSERT_FALSE(HasFailure());
    testsupport::writeFile(dir / "list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:" + healthy.string() +
                                                  "\n#EXT-X-ENDLIST\n");
    testsupport::writeFile(dir / "list.ffconcat", "ffconcat version 1.0\nfile " + healthy.string() + "\n");
    for (const char* list : {"list.m3u8", "list.ffconcat"}) {
        const testsupport::ProcessResult r = repairtest::runRepair({(dir / list).string(), (dir / "out.ts").string()});
        EXPECT_EQ(r.exitCode, 1) << list << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.ts")) << list;
    }
}

// The index of a recording that was never finished is missing: the file ends where it would start.
fs::path interruptedRecording(const fs::path& healthy, const fs::path& folder) {
    const std::string bytes = testsupport::readFile(healthy);
    fs::create_directories(folder);
    testsupport::writeFile(folder / "interrupted.mp4", bytes.substr(0, bytes.rfind("moov") - 4));
    return folder / "interrupted.mp4";
}

TEST(RepairCli, ANoIndexRecordingIsRebuiltWithAReferenceGivenOrBesideItOrBesideTheFileItIsACopyOf) {
    TempDir dir;
    const fs::path healthy = repairtest::makeFixture("healthy-mp4", dir / "camera");
    ASSERT_FALSE(HasFailure());
    const fs::path alone = interruptedRecording(healthy, dir / "alone");
    const fs::path beside = interruptedRecording(healthy, dir / "camera");

    const testsupport::ProcessResult none = repairtest::runRepair({alone.string(), (dir / "out.mp4").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("--reference"), std::string::npos) << none.err;
    EXPECT_EQ(lineCount(none.err), 2u);
    const std::optional<repairtest::JsonValue> refusal = repairtest::lastJsonLine(none.err);
    ASSERT_TRUE(refusal) << none.err;
    EXPECT_EQ(refusal->at("reason"), "no_index");
    EXPECT_FALSE(fs::exists(dir / "out.mp4"));

    const std::vector<std::vector<std::string>> rebuilds = {
        {"--reference", healthy.string(), alone.string(), (dir / "given.mp4").string()},
        {beside.string(), (dir / "found.mp4").string()},
        // A copy far from its camera's other recordings, as the wizard's working copy is.
        {"--copy-of", beside.string(), alone.string(), (dir / "copied.mp4").string()}};
    for (const auto& arguments : rebuilds) {
        const testsupport::ProcessResult r = repairtest::runRepair(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::optional<repairtest::JsonValue> report = repairtest::lastJsonLine(r.out);
        ASSERT_TRUE(report) << r.out;
        EXPECT_EQ(report->at("verdict"), "mended");
        EXPECT_EQ(repairtest::decodedPictures(arguments.back()), repairtest::decodedPictures(healthy));
    }
}

TEST(RepairCli, WithoutAHealthyCopyASoundInputIsReportedAndLeavesNothingWhileADamagedOneIsMended) {
    TempDir dir;
    const fs::path healthy = repairtest::makeFixture("healthy-mp4", dir / "sound");
    const fs::path damaged = repairtest::makeFixture("mp4-cut", dir / "cut");
    ASSERT_FALSE(HasFailure());
    struct Case {
        fs::path input;
        const char* verdict;
        bool written;
    };
    for (const Case& c : {Case{healthy, "healthy", false}, Case{damaged, "mended", true}}) {
        SCOPED_TRACE(c.verdict);
        const auto before = repairtest::folderEntries(dir.path());
        const testsupport::ProcessResult r = repairtest::runRepair({"--no-healthy-copy", c.input.string(), (dir / "out.mp4").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::optional<repairtest::JsonValue> report = repairtest::lastJsonLine(r.out);
        ASSERT_TRUE(report) << r.out;
        EXPECT_EQ(report->at("verdict"), c.verdict);
        EXPECT_EQ(fs::exists(dir / "out.mp4"), c.written);
        fs::remove(dir / "out.mp4");
        EXPECT_EQ(repairtest::folderEntries(dir.path()), before);  // no temporary file either
    }
}

TEST(RepairCli, ProgressRisesFromZeroToAHundredAndTheReportComesLast) {
    TempDir dir;
    const fs::path input = repairtest::makeFixture("ts-garbage", dir.path());
    ASSERT_FALSE(HasFailure());
    const testsupport::ProcessResult r = repairtest::runRepair({"--progress", input.string(), (dir / "out.ts").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::istringstream lines(r.out);
    std::vector<int> progress;
    std::string line, last;
    while (std::getline(lines, line)) {
        if (line.rfind("progress ", 0) == 0) {
            EXPECT_TRUE(last.empty()) << "progress after the report";
            progress.push_back(std::stoi(line.substr(9)));
        } else {
            last = line;
        }
    }
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << r.out;
    const std::optional<repairtest::JsonValue> report = repairtest::parseJson(last);
    ASSERT_TRUE(report) << last;
    EXPECT_EQ(report->at("verdict"), "mended");
    EXPECT_EQ(report->at("container"), "mpegts");
    EXPECT_GT(report->at("pictures").get<double>(), 0);
    EXPECT_GE(report->at("pictures_seen").get<double>(), report->at("pictures").get<double>());
    EXPECT_GT(report->at("duration").get<double>(), 0);
    EXPECT_FALSE(report->at("findings").empty());
}

// Large raw pictures: a run lasts long enough to be caught while it writes.
fs::path slowInput(const fs::path& folder) {
    return repairtest::makeFixture("healthy-avi", folder,
                                   {{"CLIP_SIZE", "640x480"}, {"CLIP_SECONDS", "12"}, {"AVI_VIDEO_CODEC", "rawvideo"}});
}

// Whether `folder` holds a temporary file of at least `bytes`.
bool temporaryFileIn(const fs::path& folder, std::uintmax_t bytes = 0) {
    for (const std::string& name : repairtest::folderEntries(folder)) {
        std::error_code error;
        if (name.find(".zmtr-") != std::string::npos && fs::file_size(folder / name, error) >= bytes && !error) return true;
    }
    return false;
}

// Waits until `pid` has written `bytes` into its temporary file in `folder`, then holds it there
// (SIGSTOP), so what the test does next surely meets a running repair. False when it never got
// that far.
bool holdWhileWriting(pid_t pid, const fs::path& folder, std::uintmax_t bytes = 0) {
    if (!testsupport::waitUntil([&] { return temporaryFileIn(folder, bytes); }, std::chrono::seconds(60))) return false;
    ::kill(pid, SIGSTOP);
    return temporaryFileIn(folder, bytes);
}

// Every way a stop reaches the tool ends it by that signal, with neither the output nor its
// temporary file left behind.
TEST(RepairCli, AStopSignalMidRunEndsItAndRemovesTheTemporaryFile) {
    TempDir dir;
    const fs::path input = slowInput(dir / "in");
    ASSERT_FALSE(HasFailure());
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        testsupport::RunningProcess repair(repairtest::repairLaunch({input.string(), (dir / "in" / "out.avi").string()}));
        ASSERT_TRUE(holdWhileWriting(repair.pid(), dir / "in")) << "the input was too small to catch the repair while writing";
        repair.kill(signal);
        repair.kill(SIGCONT);
        const testsupport::ProcessResult r = repair.wait(std::chrono::seconds(30));
        ASSERT_FALSE(r.timedOut) << "still running after signal " << signal;
        EXPECT_EQ(r.termSignal, signal);
        EXPECT_EQ(repairtest::folderEntries(dir / "in"), std::vector<std::string>{input.filename().string()}) << signal;
    }
}

// SIGPIPE itself is no stop: it only tells of a reader gone, which the next write tells too.
TEST(RepairCli, SigpipeAloneLeavesTheRepairRunning) {
    TempDir dir;
    const fs::path input = slowInput(dir / "in");
    ASSERT_FALSE(HasFailure());
    testsupport::RunningProcess repair(repairtest::repairLaunch({"--progress", input.string(), (dir / "in" / "out.avi").string()}));
    ASSERT_TRUE(holdWhileWriting(repair.pid(), dir / "in"));
    repair.kill(SIGPIPE);
    repair.kill(SIGCONT);
    const testsupport::ProcessResult r = repair.wait(std::chrono::seconds(120));
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(repairtest::folderEntries(dir / "in"), (std::vector<std::string>{input.filename().string(), "out.avi"}));
}

// The caller stops reading (it was closed, or died): the next progress line fails, and that is a
// stop. The tool ends as a writer into a closed pipe would, by SIGPIPE, once it removed its file.
// ZMTR with --progress on `input` into out.avi beside it, its standard output a pipe whose read
// end `reader` gets; -1 when it could not be started.
pid_t startWithOutputPipe(const fs::path& input, int& reader) {
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string program = testsupport::builtProgram("ZMTR");
    std::vector<std::string> arguments = {"ZMTR", "--progress", input.string(), (input.parent_path() / "out.avi").string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    reader = output[0];
    return pid;
}

TEST(RepairCli, AReaderThatGoesAwayStopsTheRepair) {
    TempDir dir;
    const fs::path input = slowInput(dir / "in");
    ASSERT_FALSE(HasFailure());
    int reader = -1;
    const pid_t pid = startWithOutputPipe(input, reader);
    ASSERT_GT(pid, 0);
    const bool held = holdWhileWriting(pid, dir / "in");
    ::close(reader);
    ::kill(pid, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(held) << "the input was too small to catch the repair while writing";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
    EXPECT_EQ(repairtest::folderEntries(dir / "in"), std::vector<std::string>{input.filename().string()});
}

// A stopped ZMTR's output ends with it: nothing it leaves to finish the removal of a large file
// keeps its caller's pipe open.
TEST(RepairCli, TheOutputOfAStoppedRepairEndsWithIt) {
    TempDir dir;
    const fs::path input = slowInput(dir / "in");
    ASSERT_FALSE(HasFailure());
    int reader = -1;
    const pid_t pid = startWithOutputPipe(input, reader);
    ASSERT_GT(pid, 0);
    const bool held = holdWhileWriting(pid, dir / "in", 80 << 20);  // large enough to be removed in the background
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(held) << "the input was too small to catch the repair while writing";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    // Read to the end; a pipe still held elsewhere would never end (poll gives up after a minute).
    bool ended = false;
    for (char buffer[4096];;) {
        pollfd ready{reader, POLLIN, 0};
        if (::poll(&ready, 1, 60000) != 1) break;
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got <= 0) {
            ended = got == 0;
            break;
        }
    }
    ::close(reader);
    EXPECT_TRUE(ended) << "standard output still open after ZMTR ended";
    EXPECT_EQ(repairtest::folderEntries(dir / "in"), std::vector<std::string>{input.filename().string()});
}

// The process that started ZMTR is killed (a wizard that crashed): ZMTR stops too and cleans up,
// instead of running on unseen and leaving its file.
TEST(RepairCli, ALostParentStopsTheRepair) {
    TempDir dir;
    const fs::path input = slowInput(dir / "in");
    ASSERT_FALSE(HasFailure());
    // `timeout` is a parent that only waits; it is killed by SIGKILL, so it cannot pass anything on.
    testsupport::ProcessLaunch launch = repairtest::repairLaunch({input.string(), (dir / "in" / "out.avi").string()});
    launch.argv[0] = launch.executable;
    launch.argv.insert(launch.argv.begin(), {"timeout", "600"});
    launch.executable = "/usr/bin/timeout";
    testsupport::RunningProcess parent(launch);
    pid_t repair = -1;
    const fs::path children = "/proc/" + std::to_string(parent.pid()) + "/task/" + std::to_string(parent.pid()) + "/children";
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::sscanf(testsupport::readFile(children).c_str(), "%d", &repair) == 1; },
                                       std::chrono::seconds(10)));
    ASSERT_TRUE(holdWhileWriting(repair, dir / "in")) << "the input was too small to catch the repair while writing";
    parent.kill(SIGKILL);
    parent.wait(std::chrono::seconds(10));
    ::kill(repair, SIGCONT);
    // Ended: gone, or a zombie its new parent has not reaped yet.
    const fs::path state = "/proc/" + std::to_string(repair) + "/stat";
    const auto running = [&] {
        const std::string stat = fs::exists(state) ? testsupport::readFile(state) : "";
        return !stat.empty() && stat.find(") Z ") == std::string::npos;
    };
    const bool ended = testsupport::waitUntil([&] { return !running(); }, std::chrono::seconds(30));
    EXPECT_TRUE(ended) << "ZMTR ran on without its parent";
    EXPECT_EQ(repairtest::folderEntries(dir / "in"), std::vector<std::string>{input.filename().string()});
}

}  // namespace
