#pragma once
// What the player tests share: starting a player as a caller would, on the X display, and
// telling the solid colours of the fixtures apart on screen.
#include "ProcessRun.h"
#include "XDisplay.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace playertest {

using namespace std::chrono_literals;
using xdisplay::Capture;
using xdisplay::Geometry;
using xdisplay::Window;
using xdisplay::XDisplay;

// Bounds for the waits; generous, since a loaded machine only makes them slower.
inline constexpr auto kWindowLimit = 20s;
inline constexpr auto kExitLimit = 30s;

// The built `tool` with the argument vector `argv` (element 0 included), started in
// `workingDirectory`, with SDL on the X display and audio on SDL's dummy driver.
testsupport::ProcessLaunch playerLaunch(const std::string& tool, std::vector<std::string> argv,
                                        const std::filesystem::path& workingDirectory);

// Destroys the player's window from the test's own connection, as another X client can, after
// `delay` (so each run meets the player at another moment), and expects it to end with -1, not
// by a signal.
void expectMinusOneWhenDestroyed(XDisplay& x, Window window, testsupport::RunningProcess& player,
                                 std::chrono::milliseconds delay);

enum class Colour { Other, Red, Green, Blue };
Colour classify(std::uint32_t rgb);
const char* name(Colour colour);
inline void PrintTo(Colour colour, std::ostream* out) { *out << name(colour); }

}  // namespace playertest
