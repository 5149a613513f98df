/*
 * Starts the two tools, makes their input videos and compares the bytes they write. Both run
 * functions build a launch for a given working folder and return the finished process's result, so
 * a test first puts its files there and then reads the output back. The comparisons check sizes
 * before contents and report one offset.
 */
#include "ToolRun.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace enginedecoder {

testsupport::ProcessResult runEngine(const std::filesystem::path& workingDirectory, const std::vector<std::string>& argv) {
    return testsupport::runProcess(testsupport::builtProgramLaunch("ZMTE", argv, workingDirectory.string()));
}

testsupport::ProcessResult runDecoder(const std::filesystem::path& workingDirectory) {
    return testsupport::runProcess(testsupport::builtProgramLaunch("ZMTD", {"ZMTD"}, workingDirectory.string()));
}

void makeVideo(const std::filesystem::path& output, const std::string& source,
               const std::vector<std::string>& outputOptions) {
    std::vector<std::string> args = {"-f", "lavfi", "-i", source};
    args.insert(args.end(), outputOptions.begin(), outputOptions.end());
    args.push_back(output.string());
    // A failure here returns only from this function, so the calling test goes on unless it checks
    // HasFailure().
    ASSERT_TRUE(testsupport::runFfmpeg(args));
}

size_t yuv420FrameBytes(int width, int height) {
    const auto luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Odd sizes round up: 5x3 gives 15 + 2 * (3 * 2) = 27 bytes.
    const auto chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    return luma + 2 * chroma;
}

namespace {

// Offset of the first byte that differs by more than `tolerance`, or npos.
size_t firstDifference(const std::string& actual, const std::string& expected, int tolerance) {
    for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        // The casts matter where char is signed: 0x7f and 0x80 would otherwise differ by 255
        // instead of 1.
        const int difference = std::abs(static_cast<unsigned char>(actual[i]) - static_cast<unsigned char>(expected[i]));
        if (difference > tolerance) return i;
    }
    return std::string::npos;
}

}  // namespace

void expectNearlyEqualBytes(const std::string& actual, const std::string& expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    const size_t at = firstDifference(actual, expected, tolerance);
    EXPECT_EQ(at, std::string::npos) << "bytes differ by more than " << tolerance << " first at offset " << at;
}

void expectSameBytes(const std::string& actual, const std::string& expected) {
    expectNearlyEqualBytes(actual, expected, 0);
}

}  // namespace enginedecoder
