#pragma once
// Running ZMTR, making its fixtures, and measuring outputs with ffmpeg and ffprobe.
#include "ProcessRun.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace repairtest {

// ZMTR with `arguments` after its name.
testsupport::ProcessLaunch repairLaunch(const std::vector<std::string>& arguments);
testsupport::ProcessResult runRepair(const std::vector<std::string>& arguments);

// make-fixtures <fixtureCase> <folder>: the file it made (empty path, and a test failure, if none).
std::filesystem::path makeFixture(const std::string& fixtureCase, const std::filesystem::path& folder,
                                  const std::vector<std::pair<std::string, std::string>>& environment = {});

// The peer: ffmpeg -err_detect ignore_err -fflags +genpts+discardcorrupt -i IN -map 0 -c copy OUT.
bool peerRemux(const std::filesystem::path& input, const std::filesystem::path& output);

// Pictures ffmpeg decodes from the first video stream; -1 when it cannot read the file at all.
long decodedPictures(const std::filesystem::path& file);

struct DecodeRun {
    int exitCode = -1;
    std::string errors;  // what ffmpeg -v error reports
};
DecodeRun decodeAll(const std::filesystem::path& file);

// ffprobe's format_name, number of streams and duration in seconds (-1 when it gives none).
std::string formatName(const std::filesystem::path& file);
int streamCount(const std::filesystem::path& file);
double formatDuration(const std::filesystem::path& file);

using JsonValue = nlohmann::json;

// `text` parsed, or nothing when it is not exactly one JSON value.
std::optional<JsonValue> parseJson(const std::string& text);

// The last line of `out` (standard output or error), parsed.
std::optional<JsonValue> lastJsonLine(const std::string& out);

// Every name in `folder`, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

}  // namespace repairtest
