/*
 * Makes media test data by running outside programs and turns their failures into test failures.
 * The helpers fill a ProcessLaunch and block in runProcess until the program is done. The checks
 * are EXPECTs, so the calling code runs on and has to look at the returned value.
 */
#include "Fixtures.h"
#include "ProcessRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace testsupport {

bool runFfmpeg(const std::vector<std::string>& args) {
    ProcessLaunch launch;
    launch.executable = "/usr/bin/ffmpeg";
    launch.argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    // The last element of args has to be the output name, because the thread option goes right
    // before it: "-i a b" becomes "-i a -threads 1 b".
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    // Encoders on one thread, before the output name: a fixture is the same on every core count.
    if (!args.empty()) launch.argv.insert(launch.argv.end() - 1, {"-threads", "1"});
    const ProcessResult r = runProcess(launch);
    EXPECT_EQ(r.exitCode, 0) << "ffmpeg failed: " << r.err;
    return r.exitCode == 0;
}

std::string ffmpegRawYuv420p(const std::filesystem::path& input, const std::vector<std::string>& inputOptions) {
    TempDir dir;
    const auto out = dir / "reference.yuv";
    std::vector<std::string> args = inputOptions;
    args.insert(args.end(), {"-i", input.string(), "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "yuv420p", out.string()});
    if (!runFfmpeg(args)) return {};
    // The bytes are read before dir is destroyed and takes the file with it.
    return readFile(out);
}

std::filesystem::path makeRepairFixture(const std::string& fixtureCase, const std::filesystem::path& folder,
                                        const std::vector<std::pair<std::string, std::string>>& environment) {
    ProcessLaunch launch;
    launch.executable = REPAIR_FIXTURE_SCRIPT;
    launch.argv = {"make-fixtures", fixtureCase, folder.string()};
    launch.extraEnv = environment;
    const ProcessResult made = runProcess(launch);
    EXPECT_EQ(made.exitCode, 0) << "make-fixtures " << fixtureCase << ": " << made.err;
    // Only the first output line is the path; without a newline, find gives npos and substr keeps
    // the whole output.
    std::string path = made.out.substr(0, made.out.find('\n'));
    EXPECT_FALSE(path.empty()) << "make-fixtures " << fixtureCase << " made nothing";
    return path;
}

}  // namespace testsupport
