#pragma once
// Media fixtures are made at test time with the ffmpeg command-line tool.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Runs `ffmpeg -hide_banner -loglevel error -nostdin -y <args>`; fails the test (and returns false)
// when ffmpeg does not end with 0.
bool runFfmpeg(const std::vector<std::string>& args);

// Decodes `input` (with optional input options before -i) with ffmpeg to raw yuv420p bytes of
// its first video stream: the reference the tools are compared with.
std::string ffmpegRawYuv420p(const std::filesystem::path& input, const std::vector<std::string>& inputOptions = {});

// Runs tests/tools/repair/make-fixtures <fixtureCase> <folder> (with `environment` added): the
// damaged file it made (empty path, and a test failure, if none).
std::filesystem::path makeRepairFixture(const std::string& fixtureCase, const std::filesystem::path& folder,
                                        const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace testsupport
