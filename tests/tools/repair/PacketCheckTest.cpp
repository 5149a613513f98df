// Which packets PacketCheck takes for whole, on packets built by hand.
#include "PacketCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An avcC record with 4-byte NAL lengths (its other fields do not matter here).
const std::vector<std::uint8_t> kAvcConfig = {1, 0x64, 0, 0x1f, 0xff, 0xe1, 0, 0};

struct Parameters {
    AVCodecParameters value{};
    Parameters(AVMediaType type, AVCodecID codec, std::vector<std::uint8_t> extradata = {}) : extra(std::move(extradata)) {
        value.codec_type = type;
        value.codec_id = codec;
        value.extradata = extra.empty() ? nullptr : extra.data();
        value.extradata_size = static_cast<int>(extra.size());
    }
    std::vector<std::uint8_t> extra;
};

bool whole(const Parameters& parameters, std::vector<std::uint8_t> bytes, int flags = 0) {
    AVPacket packet{};
    packet.data = bytes.data();
    packet.size = static_cast<int>(bytes.size());
    packet.flags = flags;
    return zmtr::PacketCheck(parameters.value).whole(packet);
}

TEST(PacketCheck, LengthPrefixedNalUnitsMustFillTheSampleExactly) {
    const Parameters h264(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, kAvcConfig);
    const std::vector<std::uint8_t> sample = {0, 0, 0, 3, 0x65, 0x88, 0x84, 0, 0, 0, 2, 0x41, 0x9a};
    EXPECT_TRUE(whole(h264, sample));
    EXPECT_FALSE(whole(h264, {sample.begin(), sample.end() - 1})) << "cut inside the last NAL unit";
    std::vector<std::uint8_t> longer = sample;
    longer.push_back(0);
    EXPECT_FALSE(whole(h264, longer)) << "bytes after the last NAL unit";
    EXPECT_FALSE(whole(h264, {0, 0, 0, 2, 0x80, 0x11})) << "forbidden_zero_bit set";
    EXPECT_FALSE(whole(h264, {0, 0, 0, 2, 0x00, 0x11})) << "NAL type 0";
    EXPECT_FALSE(whole(h264, std::vector<std::uint8_t>(64, 0)));
    EXPECT_FALSE(whole(h264, sample, AV_PKT_FLAG_CORRUPT));
}

TEST(PacketCheck, ZerosAreDamageOnlyWhereTheCodecNeverWritesThem) {
    const std::vector<std::uint8_t> zeros(256, 0);
    EXPECT_FALSE(whole(Parameters(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC), zeros));
    EXPECT_FALSE(whole(Parameters(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4), zeros));
    EXPECT_TRUE(whole(Parameters(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_S16LE), zeros)) << "silence";
    EXPECT_TRUE(whole(Parameters(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_RAWVIDEO), zeros));
    EXPECT_TRUE(whole(Parameters(AVMEDIA_TYPE_DATA, AV_CODEC_ID_NONE), zeros)) << "a timecode of zero";
    EXPECT_FALSE(whole(Parameters(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC), {})) << "empty";
    // Annex B streams (MPEG-TS) carry no lengths: only zeros and the corrupt flag count.
    EXPECT_TRUE(whole(Parameters(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264), {0, 0, 1, 0x65, 0x88}));
}

}  // namespace
