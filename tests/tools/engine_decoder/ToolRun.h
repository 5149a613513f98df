#pragma once
// Running ZMTE and ZMTD as a caller would, and comparing the frame streams they write.
#include "ProcessRun.h"
#include "TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace enginedecoder {

// ZMTE with the argument vector `argv` (a caller puts the input path alone in it), in `workingDirectory`.
testsupport::ProcessResult runEngine(const std::filesystem::path& workingDirectory, const std::vector<std::string>& argv);

// ZMTD in `workingDirectory` (it reads input.hevc and writes output.yuv there).
testsupport::ProcessResult runDecoder(const std::filesystem::path& workingDirectory);

// Makes a fixture with the ffmpeg tool from a generated test picture:
// `ffmpeg -f lavfi -i <source> <outputOptions> <output>`.
void makeVideo(const std::filesystem::path& output, const std::string& source,
               const std::vector<std::string>& outputOptions);

// Bytes per raw YUV 4:2:0 picture of width × height (whole chroma planes).
size_t yuv420FrameBytes(int width, int height);

// Gtest assertions that report the first differing offset instead of dumping megabytes.
void expectSameBytes(const std::string& actual, const std::string& expected);
void expectNearlyEqualBytes(const std::string& actual, const std::string& expected, int tolerance);

}  // namespace enginedecoder
