// The shared FFmpeg helpers in-process: frame-stream layout, write failures, conversion and the
// decode step's handling of pictures, errors and the drain.
#include "DecodeStep.h"
#include "FfmpegHandles.h"
#include "FrameStreamWriter.h"
#include "PictureConverter.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::TempDir;

// A YUV 4:2:0 picture whose rows carry padding; every sample holds plane * 64 + row * 8 + column.
media::FramePtr paddedPicture(int width, int height) {
    media::FramePtr picture(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    EXPECT_EQ(av_frame_get_buffer(picture.get(), 32), 0);
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        const int columns = plane == 0 ? width : (width + 1) / 2;
        EXPECT_GT(picture->linesize[plane], columns);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                picture->data[plane][row * picture->linesize[plane] + column] =
                    static_cast<std::uint8_t>(plane * 64 + row * 8 + column);
    }
    return picture;
}

// The bytes of paddedPicture(width, height) as the frame stream holds them. Y: H rows of W;
// U and V: ceil(H/2) rows of ceil(W/2).
std::string paddedPictureStream(int width, int height) {
    std::string bytes;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        const int columns = plane == 0 ? width : (width + 1) / 2;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) bytes += static_cast<char>(plane * 64 + row * 8 + column);
    }
    return bytes;
}

// Rows with padding and without, in pictures small and large enough to run across the blocks
// the writer hands to the stream.
TEST(FrameStreamWriter, WritesWholePlanesWithoutRowPadding) {
    for (const auto& [width, height] : {std::pair{5, 3}, std::pair{701, 501}}) {
        const auto padded = paddedPicture(width, height);
        media::PictureConverter converter(width, height);
        const AVFrame* gapless = converter.convert(*padded);  // a plain copy into one block
        ASSERT_NE(gapless, nullptr);
        ASSERT_EQ(gapless->linesize[0], width);
        for (const AVFrame* picture : {static_cast<const AVFrame*>(padded.get()), gapless}) {
            TempDir dir;
            media::FrameStreamWriter writer((dir / "out.yuv").c_str(), "wb");
            ASSERT_TRUE(writer.isOpen());
            EXPECT_TRUE(writer.write(*picture));
            EXPECT_TRUE(writer.write(*picture));
            EXPECT_TRUE(writer.close());
            const std::string expected = paddedPictureStream(width, height);
            EXPECT_EQ(testsupport::readFile(dir / "out.yuv"), expected + expected)
                << width << " x " << height << (picture == gapless ? " without" : " with") << " row padding";
        }
    }
}

// The writer sets disk space aside ahead of its writes; closed or not, a stream keeps only its own.
TEST(FrameStreamWriter, HoldsNoDiskSpacePastTheStreamsEnd) {
    const auto picture = paddedPicture(701, 501);
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "destroyed without a close");
        TempDir dir;
        {
            media::FrameStreamWriter writer((dir / "out.yuv").c_str(), "wb");
            ASSERT_TRUE(writer.isOpen());
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(writer.write(*picture));
            if (closed) {
                EXPECT_TRUE(writer.close());
            }
        }
        struct stat status {};
        ASSERT_EQ(::stat((dir / "out.yuv").c_str(), &status), 0);
        EXPECT_EQ(status.st_size, static_cast<off_t>(3 * paddedPictureStream(701, 501).size()));
        EXPECT_LE(static_cast<off_t>(status.st_blocks) * 512, status.st_size + 64 * 1024);
    }
}

TEST(FrameStreamWriter, ReportsAFullDisk) {
    const auto picture = paddedPicture(5, 3);
    media::FrameStreamWriter writer("/dev/full", "wb");
    ASSERT_TRUE(writer.isOpen());
    writer.write(*picture);  // small enough to sit in the stream's buffer until the close
    EXPECT_FALSE(writer.close());
}

TEST(PictureConverter, PassesMatchingPicturesAndConvertsOthersIntoOneBlock) {
    media::PictureConverter converter(6, 4);
    ASSERT_TRUE(converter.ok());
    const auto matching = paddedPicture(6, 4);
    EXPECT_EQ(converter.conform(*matching), matching.get());

    const auto larger = paddedPicture(12, 8);
    const AVFrame* converted = converter.conform(*larger);
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(media::isYuv420pOfSize(*converted, 6, 4));
    EXPECT_EQ(converted->linesize[0], 6);
    EXPECT_EQ(converted->linesize[1], 3);
    EXPECT_EQ(converted->data[1], converted->data[0] + 6 * 4);
    EXPECT_EQ(converted->data[2], converted->data[1] + 3 * 2);

    EXPECT_FALSE(media::PictureConverter(0, 0).ok());
}

TEST(PictureConverter, RefusesAnUnknownSourceFormat) {
    media::PictureConverter converter(6, 4);
    EXPECT_FALSE(converter.prepare(6, 4, AV_PIX_FMT_NONE));  // libswscale itself would abort
    auto picture = paddedPicture(6, 4);
    picture->format = AV_PIX_FMT_NONE;
    EXPECT_EQ(converter.convert(*picture), nullptr);
}

// libswscale warns once for every scaler it makes from a full-range (yuvj) format.
int g_fullRangeWarnings = 0;
void countFullRangeWarnings(void*, int, const char* format, va_list) {
    if (std::strstr(format, "deprecated pixel format")) ++g_fullRangeWarnings;
}

TEST(PictureConverter, MakesOneScalerForAFullRangeSource) {
    for (const int slices : {1, 4}) {
        media::PictureConverter converter(6, 4, slices);
        auto picture = paddedPicture(6, 4);
        picture->format = AV_PIX_FMT_YUVJ420P;
        g_fullRangeWarnings = 0;
        av_log_set_callback(countFullRangeWarnings);
        for (int i = 0; i < 3; ++i) EXPECT_NE(converter.convert(*picture), nullptr);
        av_log_set_callback(av_log_default_callback);
        EXPECT_EQ(g_fullRangeWarnings, 1) << "a scaler (or a slice) warning for every picture, slices " << slices;
    }
}

// The visible bytes of the Y, U and V planes of a YUV 4:2:0 picture, without row padding.
std::string visibleBytes(const AVFrame& picture) {
    std::string bytes;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? picture.height : (picture.height + 1) / 2;
        const int columns = plane == 0 ? picture.width : (picture.width + 1) / 2;
        for (int row = 0; row < rows; ++row)
            bytes.append(reinterpret_cast<const char*>(picture.data[plane] + row * picture.linesize[plane]),
                         static_cast<size_t>(columns));
    }
    return bytes;
}

// Slices write the ends of their rows with whole vector stores; a chroma row of 161 bytes in a
// gapless block let them overwrite the next slice's first row now and then.
TEST(PictureConverter, SlicesGiveTheBytesOfOneSlice) {
    struct Case {
        AVPixelFormat format;
        int width, height;  // of the converted picture; the source is 322 x 182
    };
    for (const Case c : {Case{AV_PIX_FMT_YUVJ420P, 322, 182}, Case{AV_PIX_FMT_YUV420P, 161, 91}}) {
        auto source = paddedPicture(322, 182);
        source->format = c.format;
        media::PictureConverter whole(c.width, c.height);
        media::PictureConverter sliced(c.width, c.height, 4);
        const AVFrame* expected = whole.convert(*source);
        ASSERT_NE(expected, nullptr);
        for (int i = 0; i < 20; ++i) {
            const AVFrame* converted = sliced.convert(*source);
            ASSERT_NE(converted, nullptr);
            ASSERT_EQ(visibleBytes(*converted), visibleBytes(*expected)) << "to " << c.width << " x " << c.height
                                                                         << ", picture " << i;
        }
    }
}

// A raw-video decoder: every packet of exactly one picture's bytes is one picture.
class RawDecodeStep : public testing::Test {
protected:
    void SetUp() override {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO);
        ASSERT_NE(codec, nullptr);
        decoder.reset(avcodec_alloc_context3(codec));
        decoder->width = 4;
        decoder->height = 2;
        decoder->pix_fmt = AV_PIX_FMT_YUV420P;
        ASSERT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);
    }

    media::PacketPtr packetOf(int size) {
        media::PacketPtr packet(av_packet_alloc());
        EXPECT_EQ(av_new_packet(packet.get(), size), 0);
        return packet;
    }

    media::CodecContextPtr decoder;
    std::vector<int> widths;
    media::DecodeStep::PictureHandler record = [this](const AVFrame& picture) {
        widths.push_back(picture.width);
        return true;
    };
};

TEST_F(RawDecodeStep, PassesPicturesOnAndDrainsToNothing) {
    media::DecodeStep step(*decoder);
    EXPECT_TRUE(step.send(packetOf(12).get(), record).ok());
    EXPECT_TRUE(step.send(packetOf(12).get(), record).ok());
    EXPECT_TRUE(step.drain(record).ok());
    EXPECT_TRUE(step.drain(record).ok()) << "a second drain finds the decoder empty";
    EXPECT_EQ(widths, (std::vector<int>{4, 4}));
}

TEST_F(RawDecodeStep, AnEmptyPacketMidStreamLosesNoLaterPicture) {
    media::DecodeStep step(*decoder);
    EXPECT_TRUE(step.send(packetOf(12).get(), record).ok());
    media::PacketPtr empty(av_packet_alloc());
    EXPECT_TRUE(step.send(empty.get(), record).ok());
    EXPECT_TRUE(step.send(packetOf(12).get(), record).ok());
    EXPECT_TRUE(step.drain(record).ok());
    EXPECT_EQ(widths, (std::vector<int>{4, 4}));
}

TEST_F(RawDecodeStep, ReportsDecodingErrorsAndHandlerStops) {
    media::DecodeStep step(*decoder);
    const media::DecodeOutcome broken = step.send(packetOf(5).get(), record);
    EXPECT_LT(broken.error, 0);
    EXPECT_FALSE(broken.stopped);

    const media::DecodeOutcome stopped = step.send(packetOf(12).get(), [](const AVFrame&) { return false; });
    EXPECT_EQ(stopped.error, 0);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(widths.empty());
}

}  // namespace
