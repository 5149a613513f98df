// A transport stream's end decoded ahead: its answer is the remux's own check's, and only for
// the packets it was found with.
#include "TailPreview.h"

#include "Fixtures.h"
#include "LastPictureCheck.h"
#include "ReaderIo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The pictures of the first video stream from its last key picture to its end, as read from the start.
struct LastGroup {
    int stream = -1;
    media::CodecParametersPtr parameters{avcodec_parameters_alloc()};
    std::vector<media::PacketPtr> pictures;
};

LastGroup lastGroupOf(const std::filesystem::path& file) {
    LastGroup group;
    std::int64_t size = 0;
    const zmtr::RepairContext context;
    const zmtr::ReadOnlyDemuxer demuxer(zmtr::ReadFileAt(file, size), size, context);
    AVFormatContext* format = demuxer.format();
    if (!format) return group;
    group.stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (group.stream < 0) return group;
    avcodec_parameters_copy(group.parameters.get(), format->streams[group.stream]->codecpar);
    for (;;) {
        media::PacketPtr packet(av_packet_alloc());
        if (av_read_frame(format, packet.get()) < 0) break;
        if (packet->stream_index != group.stream) continue;
        if (packet->flags & AV_PKT_FLAG_KEY) group.pictures.clear();
        if (!group.pictures.empty() || (packet->flags & AV_PKT_FLAG_KEY)) group.pictures.push_back(std::move(packet));
    }
    return group;
}

class TailPreviewOf : public testing::TestWithParam<const char*> {};

TEST_P(TailPreviewOf, AnswersAsTheCheckItselfForTheSamePacketsAndNothingForOthers) {
    const testsupport::TempDir dir;
    const std::filesystem::path file = testsupport::makeRepairFixture(GetParam(), dir.path());
    LastGroup group = lastGroupOf(file);
    ASSERT_GE(group.stream, 0);
    ASSERT_GE(group.pictures.size(), 2u);
    const bool itself = zmtr::LastPictureDecodesCleanly(*group.parameters, group.pictures, 0);

    zmtr::TailPreview same(file, group.stream, *group.parameters);
    EXPECT_EQ(same.lastDecodesCleanly(group.pictures, 0), itself);

    // Read ahead before the remux got there: a group one picture longer is another group.
    std::vector<media::PacketPtr> longer;
    longer.push_back(media::PacketPtr(av_packet_clone(group.pictures.front().get())));
    for (const media::PacketPtr& picture : group.pictures) longer.push_back(media::PacketPtr(av_packet_clone(picture.get())));
    zmtr::TailPreview another(file, group.stream, *group.parameters);
    EXPECT_EQ(another.lastDecodesCleanly(longer, 0), std::nullopt);
    EXPECT_EQ(another.lastDecodesCleanly(longer, 1), itself) << "the same packets from where the group starts";

    // One byte of the last picture other than the preview read.
    ASSERT_EQ(av_packet_make_writable(group.pictures.back().get()), 0);
    group.pictures.back()->data[group.pictures.back()->size / 2] ^= 0x40;
    zmtr::TailPreview changed(file, group.stream, *group.parameters);
    EXPECT_EQ(changed.lastDecodesCleanly(group.pictures, 0), std::nullopt);
}

// Ending after a whole picture, and inside one.
INSTANTIATE_TEST_SUITE_P(Ends, TailPreviewOf, testing::Values("healthy-ts", "ts-cut"));

TEST(TailPreview, ThePictureACutEndsInsideDoesNotDecodeCleanly) {
    const testsupport::TempDir dir;
    const std::filesystem::path file = testsupport::makeRepairFixture("ts-cut", dir.path());
    const LastGroup group = lastGroupOf(file);
    ASSERT_GE(group.stream, 0);
    zmtr::TailPreview preview(file, group.stream, *group.parameters);
    EXPECT_EQ(preview.lastDecodesCleanly(group.pictures, 0), std::optional(false));
}

}  // namespace
