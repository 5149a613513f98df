// Which packets PacketCheck takes for whole, on packets built by hand.
#include "PacketCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An avcC record with 4-byte NAL lengths (its other fields do not matter here).
const std::vector<std::uint8_t> kAvcConfig = {1, 0x64, 0, 0x1f, 0xff, 0xe1, 0, 0};

// Codec parameters together with the extradata they point to. `value` points into `extra`, so a
// copy of this struct would still point at the bytes of the one it was copied from.
struct Parameters {
    AVCodecParameters value{};
    Parameters(AVMediaType type, AVCodecID codec, std::vector<std::uint8_t> extradata = {}) : extra(std::move(extradata)) {
        value.codec_type = type;
        value.codec_id = codec;
        // No extradata is given as a null pointer with size 0, as for a stream that has no
        // configuration record.
        value.extradata = extra.empty() ? nullptr : extra.data();
        value.extradata_size = static_cast<int>(extra.size());
    }
    std::vector<std::uint8_t> extra;
};

// The packet only borrows `bytes`, which is taken by value because AVPacket wants a pointer it may
// write through. Each call makes a new PacketCheck, so no packet's answer depends on an earlier
// one.
bool whole(const Parameters& parameters, std::vector<std::uint8_t> bytes, int flags = 0) {
    AVPacket packet{};
    packet.data = bytes.data();
    packet.size = static_cast<int>(bytes.size());
    packet.flags = flags;
    return zmtr::PacketCheck(parameters.value).whole(packet);
}

TEST(PacketCheck, LengthPrefixedNalUnitsMustFillTheSampleExactly) {
    const Parameters h264(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264, kAvcConfig);
    // Two units, each a 4-byte length and its data: 4 + 3 and 4 + 2 make the 13 bytes. One byte
    // less leaves the second unit with 1 of its 2 bytes; one more leaves a byte too few to be
    // another length.
    const std::vector<std::uint8_t> sample = {0, 0, 0, 3, 0x65, 0x88, 0x84, 0, 0, 0, 2, 0x41, 0x9a};
    EXPECT_TRUE(whole(h264, sample));
    EXPECT_FALSE(whole(h264, {sample.begin(), sample.end() - 1})) << "cut inside the last NAL unit";
    std::vector<std::uint8_t> longer = sample;
    longer.push_back(0);
    EXPECT_FALSE(whole(h264, longer)) << "bytes after the last NAL unit";
    // The length of 2 fits the data here and in the next sample, so it is the unit's first byte
    // that must refuse them.
    EXPECT_FALSE(whole(h264, {0, 0, 0, 2, 0x80, 0x11})) << "forbidden_zero_bit set";
    EXPECT_FALSE(whole(h264, {0, 0, 0, 2, 0x00, 0x11})) << "NAL type 0";
    // Read as lengths, these are sixteen empty units that fill the 64 bytes exactly, so adding up
    // lengths is not enough to refuse them.
    EXPECT_FALSE(whole(h264, std::vector<std::uint8_t>(64, 0)));
    // The same sample passed above; the demuxer's flag alone refuses it.
    EXPECT_FALSE(whole(h264, sample, AV_PKT_FLAG_CORRUPT));
}

TEST(PacketCheck, ZerosAreDamageOnlyWhereTheCodecNeverWritesThem) {
    const std::vector<std::uint8_t> zeros(256, 0);
    EXPECT_FALSE(whole(Parameters(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC), zeros));
    EXPECT_FALSE(whole(Parameters(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4), zeros));
    // The same 256 zeros that are refused for AAC are valid samples here, so the codec has to
    // decide.
    EXPECT_TRUE(whole(Parameters(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_S16LE), zeros)) << "silence";
    EXPECT_TRUE(whole(Parameters(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_RAWVIDEO), zeros));
    EXPECT_TRUE(whole(Parameters(AVMEDIA_TYPE_DATA, AV_CODEC_ID_NONE), zeros)) << "a timecode of zero";
    EXPECT_FALSE(whole(Parameters(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC), {})) << "empty";
    // Annex B streams (MPEG-TS) carry no lengths: only zeros and the corrupt flag count.
    EXPECT_TRUE(whole(Parameters(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264), {0, 0, 1, 0x65, 0x88}));
}

// The first bytes of a frame each encoder wrote, and the size of that frame.
struct SoundFrame {
    const char* name;
    AVCodecID codec;
    std::vector<std::uint8_t> header;
    // Counts the header too: the test fills the frame up to this length.
    std::size_t size;
};

// Where a name gives the bit rate, the size follows from it: an MP2 frame holds 1152 samples, so
// at 384 kb/s and 48 kHz it lasts 24 ms and takes 1152 bytes. The padded MP3 frame holds 576
// samples, which gives 208 whole bytes and one of padding.
const SoundFrame kSoundFrames[] = {
    {"MP2, 384 kb/s at 48 kHz", AV_CODEC_ID_MP2, {0xFF, 0xFD, 0xE4, 0xC4, 0xDB, 0xBC, 0xBC, 0xCB}, 1152},
    {"MP2, 64 kb/s at 24 kHz", AV_CODEC_ID_MP2, {0xFF, 0xF5, 0x84, 0xC4, 0x97, 0x76, 0x96, 0xC9}, 384},
    {"MP3, 64 kb/s at 22.05 kHz, padded", AV_CODEC_ID_MP3, {0xFF, 0xF3, 0x82, 0xC4, 0x2F, 0x35, 0xF3, 0x6E}, 209},
    {"AAC in ADTS", AV_CODEC_ID_AAC, {0xFF, 0xF1, 0x4C, 0x40, 0x14, 0x9F, 0xFC, 0x01}, 164},
    {"AC-3, 96 kb/s at 44.1 kHz", AV_CODEC_ID_AC3, {0x0B, 0x77, 0xBE, 0x19, 0x4D, 0x40, 0x2F, 0x84}, 418},
    {"E-AC-3", AV_CODEC_ID_EAC3, {0x0B, 0x77, 0x00, 0xBF, 0x32, 0x87, 0xC0, 0x00}, 384},
};

bool endsInsideAFrame(AVCodecID codec, std::vector<std::uint8_t> bytes) {
    AVPacket packet{};
    packet.data = bytes.data();
    packet.size = static_cast<int>(bytes.size());
    // The temporary Parameters lives until the end of this statement, so `value` stays valid for
    // the call.
    return zmtr::PacketCheck(Parameters(AVMEDIA_TYPE_AUDIO, codec).value).endsInsideAFrame(packet);
}

TEST(PacketCheck, ASoundPacketEndsInsideAFrameWhenItIsShortOfTheSizeItsHeaderStates) {
    for (const SoundFrame& frame : kSoundFrames) {
        std::vector<std::uint8_t> whole = frame.header;
        // The filler has no 0xFF or 0x0B, the bytes these headers start with, so no header can be
        // seen inside the frame.
        whole.resize(frame.size, 0x55);
        EXPECT_FALSE(endsInsideAFrame(frame.codec, whole)) << frame.name;
        EXPECT_TRUE(endsInsideAFrame(frame.codec, {whole.begin(), whole.end() - 1})) << frame.name;
        std::vector<std::uint8_t> two = whole;
        two.insert(two.end(), whole.begin(), whole.end());
        EXPECT_FALSE(endsInsideAFrame(frame.codec, two)) << frame.name << ": two whole frames";
        // The first frame is whole, so the cut shows only if the check steps over it by its size
        // and reads the second header: for the first row, 2294 bytes where two frames need 2304.
        EXPECT_TRUE(endsInsideAFrame(frame.codec, {two.begin(), two.end() - 10})) << frame.name << ": the second one cut";
    }
    // Without a header nothing says how long the frame is.
    EXPECT_FALSE(endsInsideAFrame(AV_CODEC_ID_MP2, std::vector<std::uint8_t>(100, 0x55)));
    // These are the first bytes of the first MP2 frame above, but under a codec whose packets have
    // no such header, so they state no size.
    EXPECT_FALSE(endsInsideAFrame(AV_CODEC_ID_OPUS, {0xFF, 0xFD, 0xE4, 0xC4}));
}

}  // namespace
