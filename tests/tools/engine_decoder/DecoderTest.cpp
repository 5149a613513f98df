// ZMTD run in a folder holding input.hevc, compared with ffmpeg's decoding of the same stream.
#include "ToolRun.h"

#include "Fixtures.h"
#include "ProcessRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using enginedecoder::makeVideo;
using enginedecoder::runDecoder;
using enginedecoder::yuv420FrameBytes;
using testsupport::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFailureStatus = 255;  // -1 as the parent sees it
// The text opens with a newline, so it is matched with the blank line that follows the first
// packet's line.
constexpr const char* kCodecLines = "\nCodec Full Name:HEVC (High Efficiency Video Coding)\n";

// The caller's options go after the defaults, and ffmpeg keeps the last value of a repeated
// option. A caller that passes its own -x265-params therefore replaces log-level=error and has to
// repeat it.
void makeHevc(const TempDir& dir, const std::string& source, const std::vector<std::string>& options,
              const std::string& name = "input.hevc") {
    std::vector<std::string> args = {"-c:v", "libx265", "-x265-params", "log-level=error"};
    args.insert(args.end(), options.begin(), options.end());
    makeVideo(dir / name, source, args);
}

std::string referenceOf(const TempDir& dir) { return testsupport::ffmpegRawYuv420p(dir / "input.hevc", {"-f", "hevc"}); }

// The search resumes behind each match, so matches never overlap: two neighbouring lines that
// share a newline count once if the piece both starts and ends with one. The piece must not be
// empty, or the search would never advance.
size_t countOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

// Packet sizes as ffprobe's HEVC parser cuts the stream, in stream order.
std::vector<int> packetSizes(const fs::path& stream) {
    testsupport::ProcessLaunch launch;
    launch.executable = "/usr/bin/ffprobe";
    launch.argv = {"ffprobe", "-v", "error", "-show_entries", "packet=size", "-of", "csv=p=0", stream.string()};
    const auto result = testsupport::runProcess(launch);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<int> sizes;
    std::istringstream printed(result.out);
    // Reading stops at the end of the output or at the first token that is no integer, so callers
    // check the count before they index the result.
    for (int size = 0; printed >> size;) sizes.push_back(size);
    return sizes;
}

// std::getline drops the newlines and adds no empty entry for a final one, so back() is the last
// line printed. Empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Pads the numbers to six and four columns: size 812, type P and number 3 give "Size:   812" and
// "Number:   3". With a one-letter type the line has at most 51 characters, even for the widest
// ints, so it fits the buffer.
std::string packetLine(int size, const char* type, int number) {
    char line[64];
    std::snprintf(line, sizeof line, "[Packet]Size:%6d\tType:%s\tNumber:%4d\n", size, type, number);
    return line;
}

TEST(Decoder, ReportsEveryPacketAndPicture) {
    TempDir dir;
    // Without B pictures every picture comes out of the packet that carries it.
    makeHevc(dir, "testsrc2=size=64x48:rate=25", {"-frames:v", "5", "-x265-params", "log-level=error:bframes=0"});
    const std::vector<int> sizes = packetSizes(dir / "input.hevc");
    // This has to be fatal, because the indexes below run up to sizes[4].
    ASSERT_EQ(sizes.size(), 5u);

    std::string expected = packetLine(sizes[0], "I", 0) + kCodecLines + "width:64\nheight:48\n\n" +
                           "Succeed to decode 1 frame!\n";
    for (int i = 1; i < 5; ++i) expected += packetLine(sizes[i], "P", i) + "Succeed to decode 1 frame!\n";

    const auto result = runDecoder(dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The whole output is compared, so an extra line fails the test too, such as one for a picture
    // that only came out in the drain.
    EXPECT_EQ(result.out, expected);
    enginedecoder::expectSameBytes(testsupport::readFile(dir / "output.yuv"), referenceOf(dir));
}

TEST(Decoder, WritesEveryPictureFfmpegDecodes) {
    TempDir dir;
    makeHevc(dir, "testsrc2=size=320x180:rate=25", {"-frames:v", "30"});

    const auto result = runDecoder(dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string output = testsupport::readFile(dir / "output.yuv");
    // One picture takes 320 * 180 + 2 * 160 * 90 = 86400 bytes, so 30 of them make 2592000.
    EXPECT_EQ(output.size(), 30 * yuv420FrameBytes(320, 180));
    enginedecoder::expectSameBytes(output, referenceOf(dir));

    // Held-back pictures come out in the drain; the codec lines come once, before the first picture.
    const size_t inLoop = countOf(result.out, "\nSucceed to decode 1 frame!\n");
    const size_t flushed = countOf(result.out, "Flush Decoder: Succeed to decode 1 frame!\n");
    // Without a held-back picture this test would not exercise the drain at all.
    EXPECT_GT(flushed, 0u);
    // The in-loop pattern begins with a newline and so cannot match inside a "Flush Decoder:"
    // line. No picture is counted twice, and the sum must be the full 30.
    EXPECT_EQ(inLoop + flushed, 30u);
    EXPECT_EQ(countOf(result.out, kCodecLines), 1u);
    EXPECT_LT(result.out.find(kCodecLines), result.out.find("Succeed to decode"));
    EXPECT_EQ(countOf(result.out, "[Packet]Size:"), 30u);
}

// One input stream and how closely its output must follow the reference. The options must ask for
// 10 pictures, since the test counts 10 for each part.
struct UniformCase {
    std::string name;
    std::vector<std::string> firstPartOptions;   // libx265 options of the stream (or its first part)
    std::string secondPartSize;                  // empty: one part only
    // Largest difference allowed per byte. The stream with a size change asks for 0, so even its
    // rescaled pictures must equal the reference.
    int tolerance;
};

// GoogleTest finds this by its name and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.name; }

class DecoderUniformOutput : public testing::TestWithParam<UniformCase> {};

// Whatever the stream holds, the output is 8-bit 4:2:0 of the first picture's size.
TEST_P(DecoderUniformOutput, IsOneFrameStream) {
    const UniformCase& c = GetParam();
    TempDir dir;
    makeHevc(dir, "testsrc2=size=320x180:rate=25", c.firstPartOptions, "first.hevc");
    std::string stream = testsupport::readFile(dir / "first.hevc");
    size_t pictures = 10;
    if (!c.secondPartSize.empty()) {
        makeHevc(dir, "testsrc2=size=" + c.secondPartSize + ":rate=25", {"-frames:v", "10"}, "second.hevc");
        // Raw HEVC streams can be joined byte by byte, because the second one brings its own
        // parameter sets.
        stream += testsupport::readFile(dir / "second.hevc");
        pictures += 10;
    }
    testsupport::writeFile(dir / "input.hevc", stream);

    const auto result = runDecoder(dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string output = testsupport::readFile(dir / "output.yuv");
    // Pictures of the second part count at the first part's size: 20 * 86400 = 1728000 bytes,
    // although a 160x90 picture alone would take 21600.
    EXPECT_EQ(output.size(), pictures * yuv420FrameBytes(320, 180));
    enginedecoder::expectNearlyEqualBytes(output, referenceOf(dir), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DecoderUniformOutput,
    testing::Values(UniformCase{"Main10", {"-frames:v", "10", "-pix_fmt", "yuv420p10le"}, "", 2},
                    UniformCase{"Chroma444", {"-frames:v", "10", "-pix_fmt", "yuv444p"}, "", 2},
                    UniformCase{"SizeChangesMidStream", {"-frames:v", "10"}, "160x90", 0}),
    [](const testing::TestParamInfo<UniformCase>& param) { return param.param.name; });

TEST(Decoder, EmptyInputIsASuccessWithNothingWritten) {
    TempDir dir;
    testsupport::writeFile(dir / "input.hevc", "");
    const auto result = runDecoder(dir.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    // Fatal, because fs::file_size throws when the file does not exist.
    ASSERT_TRUE(fs::exists(dir / "output.yuv"));
    EXPECT_EQ(fs::file_size(dir / "output.yuv"), 0u);
}

TEST(Decoder, InputThatCannotBeOpenedOrReadFailsBeforeTheOutputIsMade) {
    struct Case {
        const char* what;
        bool folder;  // a folder opens, but its first read fails
    };
    for (const Case c : {Case{"missing", false}, Case{"a folder", true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.folder) fs::create_directory(dir / "input.hevc");
        const auto result = runDecoder(dir.path());
        EXPECT_EQ(result.exitCode, kFailureStatus);
        EXPECT_EQ(result.out, "Could not open input stream\n");
        // The folder case shows that the first read also comes before the output is created, since
        // opening the folder succeeds.
        EXPECT_FALSE(fs::exists(dir / "output.yuv"));
    }
}

// A terminal in raw mode, standing for an input that fails halfway: once its controlling side
// closes, a read that waits on the other side fails with EIO.
class HangingUpTerminal {
public:
    // Any failure leaves device_ at -1, which ok() reports. The other side can only be opened
    // after grantpt and unlockpt, and O_NOCTTY keeps the terminal from becoming the test's
    // controlling one.
    HangingUpTerminal() : controller_(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (controller_ < 0 || grantpt(controller_) != 0 || unlockpt(controller_) != 0) return;
        path_ = ptsname(controller_);
        device_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
        termios mode{};
        if (device_ >= 0 && tcgetattr(device_, &mode) == 0) {
            // Outside raw mode the terminal would hold bytes back until a newline and act on
            // control characters, which would change a binary stream.
            cfmakeraw(&mode);
            tcsetattr(device_, TCSANOW, &mode);
        }
    }
    ~HangingUpTerminal() {
        hangUp();
        if (device_ >= 0) close(device_);
    }
    // A copy would close the same descriptors a second time.
    HangingUpTerminal(const HangingUpTerminal&) = delete;
    HangingUpTerminal& operator=(const HangingUpTerminal&) = delete;

    bool ok() const { return device_ >= 0; }
    const std::string& path() const { return path_; }
    // A write may take only part of the bytes and blocks while the terminal's buffer is full, so a
    // long text needs a reader that is already running.
    bool send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = write(controller_, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Bytes sent that no reader has taken yet.
    int unread() const {
        int count = 0;
        // A failed query gives -1, which a caller waiting for 0 cannot mistake for an emptied
        // buffer.
        return ioctl(device_, FIONREAD, &count) == 0 ? count : -1;
    }
    void hangUp() {
        if (controller_ >= 0) close(controller_);
        // Resetting the descriptor makes a second call harmless, as when the destructor follows an
        // explicit hangUp().
        controller_ = -1;
    }

private:
    int controller_;
    int device_ = -1;
    std::string path_;
};

// The state letter of /proc/<pid>/stat: 'S' while the process sleeps in a system call.
char processState(pid_t pid) {
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is searched. In "812 (ZMTD) S 1" it is at offset 9 and the state at 11. Text that is too
    // short gives '?'.
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

TEST(Decoder, ReadErrorAfterTheStartIsAFailure) {
    TempDir dir;
    makeHevc(dir, "testsrc2=size=320x180:rate=25", {"-frames:v", "30"}, "whole.hevc");
    const std::string stream = testsupport::readFile(dir / "whole.hevc");
    HangingUpTerminal input;
    ASSERT_TRUE(input.ok()) << "no terminal";
    fs::create_symlink(input.path(), dir / "input.hevc");

    // The tool starts before the bytes are sent, because it has to empty the terminal while send()
    // fills it.
    testsupport::RunningProcess decoder(testsupport::builtProgramLaunch("ZMTD", {"ZMTD"}, dir.path().string()));
    ASSERT_TRUE(input.send(stream.substr(0, stream.size() / 2)));
    // The tool (one thread) has taken every byte and waits in its next read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return input.unread() == 0 && processState(decoder.pid()) == 'S'; }, 30s));
    // Both conditions above are needed first: with an empty buffer alone the tool could still be
    // decoding, and a sleeping tool could still have bytes left to take.
    input.hangUp();

    const auto result = decoder.wait(30s);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, kFailureStatus);
    const std::vector<std::string> printed = lines(result.out);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "Could not read input stream");
    EXPECT_GT(countOf(result.out, "Succeed to decode"), 0u) << "the first half decodes";
    // Only whole pictures may be in the file, so its size is a multiple of 86400 wherever the
    // input broke off.
    EXPECT_EQ(testsupport::readFile(dir / "output.yuv").size() % yuv420FrameBytes(320, 180), 0u);
}

TEST(Decoder, DamagedStreamEndsWithTheDecodersError) {
    TempDir dir;
    makeHevc(dir, "testsrc2=size=320x180:rate=25", {"-frames:v", "10"}, "whole.hevc");
    std::string stream = testsupport::readFile(dir / "whole.hevc");
    // Overwrites bytes 20 to 219 with zeros and keeps the length, so everything behind them stays
    // at its offset.
    stream.replace(20, 200, 200, '\0');  // wipes the parameter sets
    testsupport::writeFile(dir / "input.hevc", stream);

    const auto result = runDecoder(dir.path());
    // The parent sees only the low byte of the negative error code. FFmpeg builds this code from
    // the letters INDA with 'I' (0x49) lowest, so the status is 0x100 - 0x49 = 183.
    EXPECT_EQ(result.exitCode, AVERROR_INVALIDDATA & 0xff);
    const std::vector<std::string> printed = lines(result.out);
    ASSERT_GE(printed.size(), 2u);
    EXPECT_EQ(printed.back(), "Decode Error.");
    // rfind with position 0 can only match at the start, which makes this a prefix test. The size
    // check above keeps the index from wrapping.
    EXPECT_EQ(printed[printed.size() - 2].rfind("[Packet]Size:", 0), 0u) << "the line before names the failing packet";
}

TEST(Decoder, FullDiskIsAFailure) {
    TempDir dir;
    makeHevc(dir, "testsrc2=size=320x180:rate=25", {"-frames:v", "10"});
    // /dev/full opens normally but fails every write with "no space left", so the error shows up
    // while writing and not while opening.
    fs::create_symlink("/dev/full", dir / "output.yuv");
    const auto result = runDecoder(dir.path());
    EXPECT_EQ(result.exitCode, kFailureStatus);
    const std::string message = "Could not write output YUV file\n";
    // Without this check a shorter output would make the subtraction below wrap around.
    ASSERT_GE(result.out.size(), message.size());
    EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message);
    EXPECT_EQ(countOf(result.out, "Succeed to decode"), 0u) << "no picture reached the disk";
}

}  // namespace
