/*
 * Prepares player launches, checks how a player ends once its window is destroyed, and sorts
 * screen pixels into the few colours the tests compare.
 */
#include "PlayerRun.h"

#include <gtest/gtest.h>

#include <thread>

namespace playertest {

testsupport::ProcessLaunch playerLaunch(const std::string& tool, std::vector<std::string> argv,
                                        const std::filesystem::path& workingDirectory) {
    testsupport::ProcessLaunch launch = testsupport::builtProgramLaunch(tool, std::move(argv), workingDirectory.string());
    // x11 so SDL cannot fall back to a driver that shows nothing; dummy audio so the audio
    // subsystem starts without a sound card.
    launch.extraEnv = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
    // Nothing runs yet, so a test can still append to extraEnv, such as another SDL_AUDIODRIVER,
    // before starting it.
    return launch;
}

void expectMinusOneWhenDestroyed(XDisplay& x, Window window, testsupport::RunningProcess& player,
                                 std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    x.destroy(window);
    const testsupport::ProcessResult result = player.wait(kExitLimit);
    // A fatal failure returns from this function only; the calling test goes on.
    ASSERT_FALSE(result.timedOut) << "still running after its window was destroyed";
    EXPECT_EQ(result.termSignal, 0) << "crashed";
    // An exit status keeps only the low eight bits, so -1 arrives as 255.
    EXPECT_EQ(result.exitCode, 255) << result.err;
}

Colour classify(std::uint32_t rgb) {
    const unsigned r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
    // The margins absorb rounding from YUV conversion: 0xFE0000 is red, while 0xC86400 is Other
    // because its green, 100, is not below 80.
    const auto only = [](unsigned high, unsigned low1, unsigned low2) { return high > 180 && low1 < 80 && low2 < 80; };
    if (only(r, g, b)) return Colour::Red;
    if (only(g, r, b)) return Colour::Green;
    if (only(b, r, g)) return Colour::Blue;
    return Colour::Other;
}

const char* name(Colour colour) {
    switch (colour) {
    case Colour::Red: return "red";
    case Colour::Green: return "green";
    case Colour::Blue: return "blue";
    case Colour::Other: break;
    }
    return "other";
}

}  // namespace playertest
