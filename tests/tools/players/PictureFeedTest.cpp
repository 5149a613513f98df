// ZMTP's decode path without the window: the pictures it hands to the texture, one refresh
// step at a time and each at its presentation time, compared with what ffmpeg decodes from the
// same file.
#include "Fixtures.h"
#include "PictureFeed.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

struct Handed {
    std::string bytes;     // the pictures, back to back, as the texture receives them
    int count = 0;
    bool sizesKept = true;  // every picture of the start size, rows without gaps
};

// The steps the player's refresh events take, to the end, at a play time by which every
// picture is due: each hands on at most one picture.
Handed playThrough(PictureFeed& feed) {
    Handed handed;
    const auto bytes = static_cast<std::size_t>(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, feed.width(), feed.height(), 1));
    int inThisStep = 0;
    const auto take = [&](const AVFrame& picture) {
        handed.bytes.append(reinterpret_cast<const char*>(picture.data[0]), bytes);
        handed.sizesKept = handed.sizesKept && picture.width == feed.width() && picture.height == feed.height() &&
                           picture.linesize[0] == feed.width();
        ++handed.count;
        ++inThisStep;
    };
    PictureFeed::Step step;
    do {
        inThisStep = 0;
        step = feed.step(PictureFeed::Seconds::max(), take);
        EXPECT_LE(inThisStep, 1) << "more than one picture in one step";
    } while (!step.failed && !step.finished);
    EXPECT_FALSE(step.failed);
    return handed;
}

TEST(PictureFeedTest, HandsOnEveryPictureInOrderWithTheOnesTheDecoderHoldsAtTheEnd) {
    testsupport::TempDir dir;
    const auto clip = dir / "b-frames.mkv";
    // B-frames make the decoder hold pictures back until the end of the input.
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=1", "-c:v", "libx264", "-bf", "3",
                                        "-threads", "1", "-pix_fmt", "yuv420p", clip.string()}));
    std::optional<PictureFeed> feed = PictureFeed::open(clip.c_str());
    ASSERT_TRUE(feed);
    const Handed handed = playThrough(*feed);
    EXPECT_EQ(handed.count, 25);
    EXPECT_TRUE(handed.sizesKept);
    EXPECT_TRUE(handed.bytes == testsupport::ffmpegRawYuv420p(clip)) << "the pictures differ from ffmpeg's";
}

TEST(PictureFeedTest, HandsOnEachPictureOnTheFirstStepAtOrAfterItsPresentationTime) {
    testsupport::TempDir dir;
    const auto clip = dir / "stamps apart from the rate.mkv";
    // Time stamps 80 ms apart in a stream that gives 25 pictures a second as its rate; B-frames
    // decoded out of order.
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=1", "-vf", "setpts=2*PTS", "-c:v",
                                        "libx264", "-bf", "3", "-threads", "1", "-pix_fmt", "yuv420p", clip.string()}));
    std::optional<PictureFeed> feed = PictureFeed::open(clip.c_str());
    ASSERT_TRUE(feed);
    int handed = 0;
    const auto count = [&](const AVFrame&) { ++handed; };
    // More steps at one play time than the decoder needs to have the next picture ready.
    const auto stepsAt = [&](double seconds) {
        for (int i = 0; i < 20; ++i) ASSERT_FALSE(feed->step(PictureFeed::Seconds(seconds), count).failed);
    };
    for (int picture = 0; picture < 25; ++picture) {
        SCOPED_TRACE(picture);
        const double due = picture * 0.08;
        stepsAt(due - 0.005);
        EXPECT_EQ(handed, picture) << "handed on before its time";
        stepsAt(due + 0.005);
        EXPECT_EQ(handed, picture + 1) << "not handed on at its time";
    }
    EXPECT_TRUE(feed->step(PictureFeed::Seconds::max(), count).finished);
    EXPECT_EQ(handed, 25);
}

TEST(PictureFeedTest, PicturesOfAnotherSizeAndFormatAreScaledToTheStartSize) {
    testsupport::TempDir dir;
    // A bare H.264 stream that changes from 160 x 90 4:2:0 blue to 96 x 54 4:4:4 red halfway.
    const auto blue = dir / "blue.h264", red = dir / "red.h264", joined = dir / "joined.h264";
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=160x90:r=25:d=0.4", "-c:v", "libx264",
                                        "-threads", "1", "-pix_fmt", "yuv420p", "-f", "h264", blue.string()}));
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=96x54:r=25:d=0.4", "-c:v", "libx264",
                                        "-threads", "1", "-pix_fmt", "yuv444p", "-f", "h264", red.string()}));
    testsupport::writeFile(joined, testsupport::readFile(blue) + testsupport::readFile(red));

    std::optional<PictureFeed> feed = PictureFeed::open(joined.c_str());
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->width(), 160);
    ASSERT_EQ(feed->height(), 90);
    const Handed handed = playThrough(*feed);
    EXPECT_EQ(handed.count, 20);
    EXPECT_TRUE(handed.sizesKept);
    // The last picture is red all over: BT.601 red is Y 81, U 90, V 240.
    const std::size_t frame = 160 * 90 * 3 / 2, luma = 160 * 90, chroma = luma / 4;
    ASSERT_EQ(handed.bytes.size(), 20 * frame);
    const std::string last = handed.bytes.substr(19 * frame);
    const auto near = [](char sample, int expected) { return std::abs(static_cast<unsigned char>(sample) - expected) <= 3; };
    for (std::size_t i = 0; i < luma; ++i) ASSERT_TRUE(near(last[i], 81)) << "Y at " << i;
    for (std::size_t i = 0; i < chroma; ++i) ASSERT_TRUE(near(last[luma + i], 90)) << "U at " << i;
    for (std::size_t i = 0; i < chroma; ++i) ASSERT_TRUE(near(last[luma + chroma + i], 240)) << "V at " << i;
}

std::string g_log;
void keepLog(void*, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_INFO) return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, arguments);
    g_log += line;
}

TEST(PictureFeedTest, DescribesTheInputBeforeTheScalerSpeaks) {
    testsupport::TempDir dir;
    // Full-range MJPEG: libswscale warns about its pixel format when the scaler is made.
    const auto clip = dir / "full-range.avi";
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=0.2", "-c:v", "mjpeg", clip.string()}));
    g_log.clear();
    av_log_set_callback(keepLog);
    const std::optional<PictureFeed> feed = PictureFeed::open(clip.c_str());
    av_log_set_callback(av_log_default_callback);
    ASSERT_TRUE(feed);
    const std::size_t description = g_log.find("Input #0");
    const std::size_t warning = g_log.find("deprecated pixel format");
    ASSERT_NE(description, std::string::npos) << g_log;
    ASSERT_NE(warning, std::string::npos) << g_log;
    EXPECT_LT(description, warning) << g_log;
}

}  // namespace
