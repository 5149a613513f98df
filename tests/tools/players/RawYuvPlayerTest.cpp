// ZMTS on the X display: the frames of "output.yuv" in order and in a loop, the refused inputs,
// and the closed window.
#include "PlayerRun.h"
#include "TempDir.h"
#include "XDisplay.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace playertest {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr char kTitle[] = "ffmpeg_Video_SDL";

// One solid 320 x 180 frame of the raw YUV 4:2:0 stream (BT.601, limited range).
std::string solidFrame(Colour colour) {
    struct Yuv {
        unsigned char y, u, v;
    };
    const Yuv yuv = colour == Colour::Red     ? Yuv{81, 90, 240}
                    : colour == Colour::Green ? Yuv{145, 54, 34}
                                              : Yuv{41, 240, 110};
    const auto plane = [](std::size_t bytes, unsigned char value) { return std::string(bytes, static_cast<char>(value)); };
    const std::size_t luma = kWidth * kHeight;
    return plane(luma, yuv.y) + plane(luma / 4, yuv.u) + plane(luma / 4, yuv.v);
}

// The colours the window's centre shows, one entry per change, from the first frame seen on,
// until `count` are collected or `limit` passes. Sampled far faster than the 40 ms frames.
std::vector<Colour> watchColours(XDisplay& x, Window window, std::size_t count, std::chrono::milliseconds limit) {
    std::vector<Colour> seen;
    testsupport::waitUntil(
        [&] {
            const std::optional<std::uint32_t> centre = x.pixel(window, 250, 250);
            const Colour colour = centre ? classify(*centre) : Colour::Other;
            // Before the first frame the window holds whatever the server put there.
            if (seen.empty() && colour == Colour::Other) return false;
            if (seen.empty() || seen.back() != colour) seen.push_back(colour);
            return seen.size() >= count;
        },
        limit);
    return seen;
}

// `count` colours of the endless loop over `frames`, starting where `first` stands in it.
std::vector<Colour> loopFrom(const std::vector<Colour>& frames, Colour first, std::size_t count) {
    std::size_t at = 0;
    while (at < frames.size() && frames[at] != first) ++at;
    std::vector<Colour> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(at < frames.size() ? frames[(at + i) % frames.size()] : Colour::Other);
    return out;
}

class RawYuvPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.connected()); }

    testsupport::TempDir dir;
    XDisplay x;
};

TEST_F(RawYuvPlayerTest, LoopsOverTheWholeFramesInOrderUntilTheWindowIsClosed) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<Colour> shown;  // one pass of the loop
    };
    const Case cases[] = {
        {"three frames", solidFrame(Colour::Red) + solidFrame(Colour::Green) + solidFrame(Colour::Blue),
         {Colour::Red, Colour::Green, Colour::Blue}},
        {"two and a half frames: the partial one is never shown",
         solidFrame(Colour::Red) + solidFrame(Colour::Green) + solidFrame(Colour::Blue).substr(0, 43200),
         {Colour::Red, Colour::Green}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(dir / "output.yuv", c.file);
        testsupport::RunningProcess player(playerLaunch("ZMTS", {"ZMTS"}, dir.path()));
        const std::optional<Window> window = x.waitForWindow(kTitle, kWindowLimit);
        ASSERT_TRUE(window) << "no window titled " << kTitle;
        const std::optional<Geometry> size = x.geometry(*window);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 500);
        EXPECT_EQ(size->height, 500);

        // Two passes and the start of a third: the wrap to the first frame is seen twice.
        const std::size_t count = 2 * c.shown.size() + 1;
        const std::vector<Colour> seen = watchColours(x, *window, count, 20s);
        ASSERT_FALSE(seen.empty()) << "no frame was shown";
        EXPECT_EQ(seen, loopFrom(c.shown, seen.front(), count));

        x.requestClose(*window);
        const testsupport::ProcessResult result = player.wait(kExitLimit);
        ASSERT_FALSE(result.timedOut) << "still running after the window was closed";
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(RawYuvPlayerTest, WindowDestroyedByAnotherClientEndsWithMinusOneAndNoCrash) {
    testsupport::writeFile(dir / "output.yuv", solidFrame(Colour::Red) + solidFrame(Colour::Blue));
    for (const auto delay : {0ms, 50ms, 100ms, 200ms, 400ms}) {
        SCOPED_TRACE(delay.count());
        testsupport::RunningProcess player(playerLaunch("ZMTS", {"ZMTS"}, dir.path()));
        const std::optional<Window> window = x.waitForWindow(kTitle, kWindowLimit);
        ASSERT_TRUE(window) << "no window titled " << kTitle;
        ASSERT_FALSE(watchColours(x, *window, 1, kWindowLimit).empty()) << "no frame was shown";
        expectMinusOneWhenDestroyed(x, *window, player, delay);
    }
}

// Root opens a read-only file for writing anyway; without CAP_DAC_OVERRIDE it cannot, like
// any other user. Still root, so the X authority file stays readable.
testsupport::ProcessLaunch withoutOverridingFileModes(testsupport::ProcessLaunch launch) {
    if (geteuid() != 0) return launch;
    launch.argv = {"setpriv", "--bounding-set=-dac_override", "--", launch.executable};
    launch.executable = "/usr/bin/setpriv";
    return launch;
}

TEST_F(RawYuvPlayerTest, InputThatCannotBeOpenedForUpdateEndsWithMinusOneAfterTheWindow) {
    struct Case {
        const char* what;
        bool present;
    };
    for (const Case c : {Case{"no output.yuv", false}, Case{"a read-only output.yuv", true}}) {
        SCOPED_TRACE(c.what);
        const auto input = dir / "output.yuv";
        std::filesystem::remove(input);
        if (c.present) {
            testsupport::writeFile(input, solidFrame(Colour::Red));
            std::filesystem::permissions(input, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
        }
        const int windowsBefore = x.windowsCreated();
        const testsupport::ProcessResult result =
            testsupport::runProcess(withoutOverridingFileModes(playerLaunch("ZMTS", {"ZMTS"}, dir.path())), kExitLimit);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 255) << result.out << result.err;
        EXPECT_EQ(result.out, "") << "the file is refused silently";
        // The window comes first, so SDL and the display worked and the file is what failed.
        EXPECT_GT(x.windowsCreated(), windowsBefore);
    }
}

TEST_F(RawYuvPlayerTest, StartFailuresPrintTheirMessageAndEndWithMinusOne) {
    struct Case {
        const char* videoDriver;
        const char* message;  // what standard output starts with
    };
    const Case cases[] = {
        {"no-such-driver", "Could not initialize SDL - "},
        // SDL's dummy driver starts but cannot make an OpenGL window.
        {"dummy", "SDL: could not create window - exiting:"},
    };
    testsupport::writeFile(dir / "output.yuv", solidFrame(Colour::Red));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoDriver);
        testsupport::ProcessLaunch launch = playerLaunch("ZMTS", {"ZMTS"}, dir.path());
        launch.extraEnv.emplace_back("SDL_VIDEODRIVER", c.videoDriver);
        const testsupport::ProcessResult result = testsupport::runProcess(launch, kExitLimit);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_EQ(result.out.rfind(c.message, 0), 0u) << result.out;
        EXPECT_TRUE(result.out.ends_with('\n'));
    }
}

}  // namespace
}  // namespace playertest
