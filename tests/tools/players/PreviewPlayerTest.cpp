// ZMTP on the X display, started as the windowed program starts it: the input path alone as
// the whole argument vector.
#include "Fixtures.h"
#include "PlayerRun.h"
#include "TempDir.h"
#include "XDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace playertest {
namespace {

constexpr char kTitle[] = "Video_Player";
constexpr char kBlueClip[] = "color=c=blue:s=160x90:r=100:d=5";
const std::vector<std::string> kH264 = {"-c:v", "libx264", "-threads", "1", "-pix_fmt", "yuv420p"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A capture that differs from `before` within `limit`.
bool waitForChange(XDisplay& x, Window window, const Capture& before, std::chrono::milliseconds limit) {
    return testsupport::waitUntil(
        [&] {
            const std::optional<Capture> now = x.capture(window);
            return now && *now != before;
        },
        limit);
}

// The picture once it has stayed the same for `still`; nothing if that does not happen in `limit`.
std::optional<Capture> waitForStill(XDisplay& x, Window window, std::chrono::milliseconds still,
                                    std::chrono::milliseconds limit) {
    std::optional<Capture> last;
    auto since = std::chrono::steady_clock::now();
    const bool settled = testsupport::waitUntil(
        [&] {
            std::optional<Capture> now = x.capture(window);
            const auto at = std::chrono::steady_clock::now();
            if (!now || now != last) {
                last = std::move(now);
                since = at;
                return false;
            }
            return at - since >= still;
        },
        limit);
    return settled ? last : std::nullopt;
}

// Whether the window comes to show blue at (80, 45), the centre of the small clips.
bool waitForBlue(XDisplay& x, Window window) {
    return testsupport::waitUntil(
        [&] {
            const std::optional<std::uint32_t> centre = x.pixel(window, 80, 45);
            return centre && classify(*centre) == Colour::Blue;
        },
        kWindowLimit);
}

class PreviewPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.connected()); }

    // Makes `fileName` in the test's folder with ffmpeg's `arguments` before the output name.
    std::string clip(const std::string& fileName, const std::vector<std::string>& arguments) {
        const std::string path = (dir / fileName).string();
        testsupport::runFfmpeg(arguments + std::vector<std::string>{path});
        return path;
    }
    testsupport::ProcessLaunch player(const std::vector<std::string>& argv) { return playerLaunch("ZMTP", argv, dir.path()); }

    // Starts the player on a clip whose every frame differs from the one before, and waits
    // until its window shows it playing.
    void startPlaying() {
        const std::string path = (dir / "moving clip.mkv").string();
        if (!std::filesystem::exists(path)) {
            clip("moving clip.mkv",
                 std::vector<std::string>{"-f", "lavfi", "-i", "testsrc=s=64x48:r=100:d=30", "-preset", "ultrafast"} + kH264);
        }
        playing = std::make_unique<testsupport::RunningProcess>(player({path}));
        const std::optional<Window> found = x.waitForWindow(kTitle, kWindowLimit);
        ASSERT_TRUE(found) << "no window titled " << kTitle;
        window = *found;
        // Found by its title, the window may not be on the screen yet.
        std::optional<Capture> first;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (first = x.capture(window)).has_value(); }, kWindowLimit));
        ASSERT_TRUE(waitForChange(x, window, *first, kWindowLimit)) << "not playing";
    }

    // Closes the window as its user would; the player must end with 0.
    void closeAndExpectZero() {
        x.requestClose(window);
        const testsupport::ProcessResult result = playing->wait(kExitLimit);
        ASSERT_FALSE(result.timedOut) << "still running after the window was closed";
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }

    testsupport::TempDir dir;
    XDisplay x;
    std::unique_ptr<testsupport::RunningProcess> playing;
    Window window = 0;
};

TEST_F(PreviewPlayerTest, PlaysTheVideoStreamAtThirtyThirtyAndEndsWithZeroAtItsEnd) {
    struct Case {
        const char* fileName;  // with blanks: it must arrive whole as element 0
        std::vector<std::string> ffmpegArguments;
    };
    const Case cases[] = {
        {"video only.mkv", std::vector<std::string>{"-f", "lavfi", "-i", kBlueClip} + kH264},
        {"audio first, then video.mkv",
         std::vector<std::string>{"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-f", "lavfi", "-i", kBlueClip,
                                  "-map", "0:a", "-map", "1:v", "-c:a", "pcm_s16le", "-shortest"} +
             kH264},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string path = clip(c.fileName, c.ffmpegArguments);
        testsupport::RunningProcess process(player({path}));
        const std::optional<Window> found = x.waitForWindow(kTitle, kWindowLimit);
        ASSERT_TRUE(found) << "no window titled " << kTitle;
        std::optional<Geometry> where;
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                where = x.geometry(*found);
                return where && where->x == 30 && where->y == 30;
            },
            kWindowLimit))
            << "the window is not at (30, 30)";
        ASSERT_TRUE(where);
        EXPECT_EQ(where->width, 160);
        EXPECT_EQ(where->height, 90);
        EXPECT_TRUE(waitForBlue(x, *found)) << "the blue picture was not shown";

        const testsupport::ProcessResult result = process.wait(kExitLimit);
        ASSERT_FALSE(result.timedOut) << "did not end by itself at the end of the input";
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "") << "prints nothing of its own";
        EXPECT_FALSE(x.exists(*found));
    }
}

TEST_F(PreviewPlayerTest, PlaysAClipInItsOwnDurationAndAPauseHoldsTheTime) {
    // Shown one picture a tick, these 4 s at 25 pictures a second would be over in 1 s.
    constexpr double kDuration = 4;
    const std::string path = clip("four seconds.mkv", std::vector<std::string>{"-f", "lavfi", "-i",
                                                                               "testsrc=s=64x48:r=25:d=4", "-preset",
                                                                               "ultrafast"} + kH264);
    struct Case {
        const char* what;
        bool pause;  // for 2 s after 1 s: without the time held, the clip would end 2 s early
    };
    for (const Case c : {Case{"straight through", false}, Case{"paused for a while", true}}) {
        SCOPED_TRACE(c.what);
        testsupport::RunningProcess process(player({path}));
        const std::optional<Window> found = x.waitForWindow(kTitle, kWindowLimit);
        ASSERT_TRUE(found) << "no window titled " << kTitle;
        const auto started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration paused{0};
        if (c.pause) {
            std::this_thread::sleep_for(1s);
            const auto pausedAt = std::chrono::steady_clock::now();
            x.pressKey(*found, "space");
            std::this_thread::sleep_for(3s);
            x.pressKey(*found, "space");
            paused = std::chrono::steady_clock::now() - pausedAt;
        }
        const testsupport::ProcessResult result = process.wait(kExitLimit);
        ASSERT_FALSE(result.timedOut) << "did not end by itself at the end of the input";
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::chrono::duration<double> played = std::chrono::steady_clock::now() - started - paused;
        // Generous bounds: starting up, and a loaded machine, only make it longer.
        EXPECT_GT(played.count() / kDuration, 0.8);
        EXPECT_LT(played.count() / kDuration, 1.6);
    }
}

TEST_F(PreviewPlayerTest, FailuresEndWithMinusOneAndOpenNoWindow) {
    const std::string audioOnly =
        clip("audio only.wav", {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "1", "-c:a", "pcm_s16le"});
    const std::string video = clip("video.mkv", std::vector<std::string>{"-f", "lavfi", "-i", kBlueClip} + kH264);
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::vector<std::pair<std::string, std::string>> env;
        bool describesInput;  // the input's description is written before SDL starts
    };
    const Case cases[] = {
        {"no video stream", {audioOnly}, {}, false},
        {"missing file", {(dir / "missing.mkv").string()}, {}, false},
        // As a shell starts it: element 0 is the program's own name, which is no media file.
        {"path as an ordinary argument", {testsupport::builtProgram("ZMTP"), video}, {}, false},
        {"audio subsystem cannot start", {video}, {{"SDL_AUDIODRIVER", "no-such-driver"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ProcessLaunch launch = player(c.argv);
        launch.extraEnv.insert(launch.extraEnv.end(), c.env.begin(), c.env.end());
        const int windowsBefore = x.windowsCreated();
        const testsupport::ProcessResult result = testsupport::runProcess(launch, kExitLimit);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 255) << result.err;
        EXPECT_EQ(result.out, "") << "no message of its own";
        EXPECT_EQ(result.err.find("Input #0") != std::string::npos, c.describesInput) << result.err;
        EXPECT_EQ(x.windowsCreated(), windowsBefore) << "a window was opened";
    }
}

TEST_F(PreviewPlayerTest, ClosingTheWindowWhilePlayingEndsWithZero) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    closeAndExpectZero();
}

TEST_F(PreviewPlayerTest, ClosingEndsAtOnceAlsoWhenPicturesTakeLongerThanATick) {
    // On a virtual display a 3840 x 2160 picture takes several 10 ms ticks to show.
    const std::string path = clip("large.mkv", std::vector<std::string>{"-f", "lavfi", "-i",
                                                                        "color=c=blue:s=3840x2160:r=25:d=8",
                                                                        "-preset", "ultrafast", "-c:v", "libx264",
                                                                        "-pix_fmt", "yuv420p"});
    testsupport::RunningProcess process(player({path}));
    const std::optional<Window> found = x.waitForWindow(kTitle, kWindowLimit);
    ASSERT_TRUE(found) << "no window titled " << kTitle;
    ASSERT_TRUE(waitForBlue(x, *found)) << "the picture was not shown";
    const auto shown = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);

    const auto closed = std::chrono::steady_clock::now();
    x.requestClose(*found);
    const testsupport::ProcessResult result = process.wait(kExitLimit);
    const auto closing = std::chrono::steady_clock::now() - closed;
    ASSERT_FALSE(result.timedOut) << "still running after the window was closed";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Refresh events piled up while playing would hold the close back for longer than the playing
    // took (here: 2 s to close after 1 s of playing).
    EXPECT_LT(closing, (closed - shown) / 2) << std::chrono::duration<double>(closing).count() << " s to close";
}

TEST_F(PreviewPlayerTest, WindowDestroyedByAnotherClientEndsWithMinusOneAndNoCrash) {
    for (const auto delay : {0ms, 50ms, 100ms, 200ms, 400ms}) {
        SCOPED_TRACE(delay.count());
        ASSERT_NO_FATAL_FAILURE(startPlaying());
        expectMinusOneWhenDestroyed(x, window, *playing, delay);
    }
}

TEST_F(PreviewPlayerTest, SpaceTogglesPauseOnEveryKeyDown) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());

    // At 100 pictures a second, a picture that stays for 300 ms means the player has paused.
    x.pressKey(window, "space");
    const std::optional<Capture> paused = waitForStill(x, window, 300ms, kWindowLimit);
    ASSERT_TRUE(paused) << "space did not pause";

    // Holding space: the key-down and one auto-repeat toggle twice, so it stays paused.
    x.pressKey(window, "space", 2);
    EXPECT_FALSE(waitForChange(x, window, *paused, 1s)) << "an auto-repeat was not counted";

    x.pressKey(window, "space");
    EXPECT_TRUE(waitForChange(x, window, *paused, kWindowLimit)) << "space did not resume";

    // Closing while paused ends it as well.
    x.pressKey(window, "space");
    ASSERT_TRUE(waitForStill(x, window, 300ms, kWindowLimit)) << "space did not pause again";
    closeAndExpectZero();
}

}  // namespace
}  // namespace playertest
