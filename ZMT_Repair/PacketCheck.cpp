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

}  // namespace

PacketCheck::PacketCheck(const AVCodecParameters& parameters)
    : codec_(parameters.codec_id), zerosAreValid_(zerosCanBeValid(parameters)), nalLengthBytes_(nalLengthBytesOf(parameters)) {}

bool PacketCheck::whole(const AVPacket& packet) const {
    if (packet.size <= 0 || (packet.flags & AV_PKT_FLAG_CORRUPT) != 0) return false;
    if (!zerosAreValid_ && std::all_of(packet.data, packet.data + packet.size, [](std::uint8_t b) { return b == 0; }))
        return false;
    return nalLengthBytes_ == 0 || nalUnitsFill(packet.data, packet.size);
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
