#include "PacketCheck.h"

#include <algorithm>

namespace zmtr {
namespace {

// The NAL length size of an avcC (H.264) or hvcC (HEVC) set-up record; 0 for Annex B streams
// (start codes, as in MPEG-TS), which carry no lengths to check.
int nalLengthBytesOf(const AVCodecParameters& parameters) {
    const std::uint8_t* extra = parameters.extradata;
    const int size = parameters.extradata_size;
    if (!extra || size < 7 || extra[0] != 1) return 0;
    if (parameters.codec_id == AV_CODEC_ID_H264) return (extra[4] & 3) + 1;
    if (parameters.codec_id == AV_CODEC_ID_HEVC && size >= 23) return (extra[21] & 3) + 1;
    return 0;
}

// Silence in PCM, a black raw picture, a zero timecode: there zeros are data. Compressed
// pictures and sound never consist of zeros only.
bool zerosCanBeValid(const AVCodecParameters& parameters) {
    const bool picturesOrSound =
        parameters.codec_type == AVMEDIA_TYPE_VIDEO || parameters.codec_type == AVMEDIA_TYPE_AUDIO;
    const bool pcm = parameters.codec_id >= AV_CODEC_ID_PCM_S16LE && parameters.codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
    return !picturesOrSound || pcm || parameters.codec_id == AV_CODEC_ID_RAWVIDEO;
}

bool validNalHeader(AVCodecID codec, const std::uint8_t* nal, std::uint32_t size) {
    if ((nal[0] & 0x80) != 0) return false;  // forbidden_zero_bit
    if (codec == AV_CODEC_ID_H264) return (nal[0] & 0x1F) != 0;  // type 0 is unspecified
    return size >= 2 && (nal[1] & 0x07) != 0;  // HEVC: nuh_temporal_id_plus1 is never 0
}

// Sizes in bytes of the frame whose header starts at `at`, from the codec's own syntax; 0 when
// no header of that codec starts there.
int mpegAudioFrameSize(const std::uint8_t* at, std::ptrdiff_t left) {
    if (left < 4 || at[0] != 0xFF || (at[1] & 0xE0) != 0xE0) return 0;
    const int version = (at[1] >> 3) & 3;  // 0: MPEG-2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    const int layer = 4 - ((at[1] >> 1) & 3);  // 4: reserved
    const int bitrateIndex = at[2] >> 4, rateIndex = (at[2] >> 2) & 3, padding = (at[2] >> 1) & 1;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static constexpr int kKbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};         // MPEG-2/2.5 layers II, III
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int row = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const int bitsPerSecond = kKbps[row][bitrateIndex] * 1000;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 1) return (12 * bitsPerSecond / rate + padding) * 4;
    return (layer == 3 && !mpeg1 ? 72 : 144) * bitsPerSecond / rate + padding;
}

int adtsFrameSize(const std::uint8_t* at, std::ptrdiff_t left) {
    if (left < 7 || at[0] != 0xFF || (at[1] & 0xF6) != 0xF0) return 0;
    return ((at[3] & 3) << 11) | (at[4] << 3) | (at[5] >> 5);
}

// AC-3 states a size code and sampling rate, E-AC-3 (bsid 11 to 16) its size in 16-bit words.
int ac3FrameSize(const std::uint8_t* at, std::ptrdiff_t left) {
    if (left < 6 || at[0] != 0x0B || at[1] != 0x77) return 0;
    const int bsid = at[5] >> 3;
    if (bsid > 10 && bsid <= 16) return ((((at[2] & 7) << 8) | at[3]) + 1) * 2;
    if (bsid > 10) return 0;
    const int rateCode = at[4] >> 6, sizeCode = at[4] & 0x3F;
    if (rateCode == 3 || sizeCode >= 38) return 0;
    static constexpr int kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    const int kbps = kKbps[sizeCode >> 1];
    const int words = rateCode == 0 ? 2 * kbps : rateCode == 2 ? 3 * kbps : kbps * 320 / 147 + (sizeCode & 1);
    return 2 * words;
}

using FrameSizeOf = int (*)(const std::uint8_t*, std::ptrdiff_t);

FrameSizeOf frameSizeReaderOf(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: return mpegAudioFrameSize;
    case AV_CODEC_ID_AAC: return adtsFrameSize;
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3: return ac3FrameSize;
    default: return nullptr;
    }
}

}  // namespace

PacketCheck::PacketCheck(const AVCodecParameters& parameters)
    : codec_(parameters.codec_id), zerosAreValid_(zerosCanBeValid(parameters)), nalLengthBytes_(nalLengthBytesOf(parameters)) {}

bool PacketCheck::whole(const AVPacket& packet) const {
    return (packet.flags & AV_PKT_FLAG_CORRUPT) == 0 && wholeApartFromFlags(packet);
}

bool PacketCheck::wholeApartFromFlags(const AVPacket& packet) const {
    if (packet.size <= 0) return false;
    if (!zerosAreValid_ && std::all_of(packet.data, packet.data + packet.size, [](std::uint8_t b) { return b == 0; }))
        return false;
    return nalLengthBytes_ == 0 || nalUnitsFill(packet.data, packet.size);
}

bool PacketCheck::endsInsideAFrame(const AVPacket& packet) const {
    const FrameSizeOf frameSize = frameSizeReaderOf(codec_);
    if (!frameSize || packet.size <= 0) return false;
    const std::uint8_t* at = packet.data;
    const std::uint8_t* end = packet.data + packet.size;
    while (at < end) {
        const int size = frameSize(at, end - at);
        if (size <= 0) return false;  // no header here: nothing says how long the frame is
        if (size > end - at) return true;
        at += size;
    }
    return false;
}

bool PacketCheck::nalUnitsFill(const std::uint8_t* data, int size) const {
    const std::uint8_t* end = data + size;
    while (data < end) {
        if (end - data < nalLengthBytes_) return false;
        std::uint32_t length = 0;
        for (int i = 0; i < nalLengthBytes_; ++i) length = (length << 8) | *data++;
        if (length == 0 || length > static_cast<std::uint32_t>(end - data)) return false;
        if (!validNalHeader(codec_, data, length)) return false;
        data += length;
    }
    return true;
}

}  // namespace zmtr
