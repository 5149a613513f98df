#include "Ac3Frames.h"

#include "PlainBits.h"

extern "C" {
#include <libavutil/crc.h>
}

#include <array>

namespace zmtr::mp4 {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::array<int, 3> kRates{48000, 44100, 32000};
constexpr std::array<int, 3> kReducedRates{24000, 22050, 16000};
constexpr std::array<int, 4> kBlocks{1, 2, 3, 6};
// AC-3 bit rates in kbit/s, one for each pair of frame size codes.
constexpr std::array<int, 19> kBitRates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr int kSamplesPerFrame = 1536;

}  // namespace

std::optional<SyncFrame> Ac3Frames::header(std::span<const std::uint8_t> bytes) const {
    if (bytes.size() < kHeaderBytes || bytes[0] != 0x0B || bytes[1] != 0x77) return std::nullopt;
    const int bsid = bytes[5] >> 3;
    PlainBits bits(bytes.subspan(2));
    SyncFrame frame;
    frame.blocks = 6;
    if (bsid <= 8) {
        bits.skip(16);  // crc1
        const std::uint32_t rateCode = bits.bits(2);
        const std::uint32_t sizeCode = bits.bits(6);
        if (rateCode == 3 || sizeCode >= 2 * kBitRates.size() || kRates[rateCode] != sampleRate_) return std::nullopt;
        const int bitRate = kBitRates[sizeCode / 2];
        // In 16-bit words: 1536 samples at the bit rate; at 44.1 kHz the odd codes carry one word more.
        int words = bitRate * 1000 * kSamplesPerFrame / (kRates[rateCode] * 16);
        if (rateCode == 1) words += static_cast<int>(sizeCode & 1);
        frame.size = static_cast<std::uint32_t>(words * 2);
    } else if (bsid >= 11 && bsid <= 16) {
        const std::uint32_t streamType = bits.bits(2);
        bits.skip(3);  // substream id
        const std::uint32_t sizeWords = bits.bits(11) + 1;
        const std::uint32_t rateCode = bits.bits(2);
        int rate = 0;
        if (rateCode == 3) {
            const std::uint32_t reduced = bits.bits(2);
            if (reduced == 3) return std::nullopt;
            rate = kReducedRates[reduced];
        } else {
            rate = kRates[rateCode];
            frame.blocks = kBlocks[bits.bits(2)];
        }
        if (streamType == 3 || rate != sampleRate_) return std::nullopt;
        frame.size = sizeWords * 2;
        frame.dependent = streamType == 1;
    } else {
        return std::nullopt;
    }
    if (!bits.ok() || frame.size < kHeaderBytes) return std::nullopt;
    return frame;
}

std::optional<SyncFrame> Ac3Frames::frameAt(std::span<const std::uint8_t> bytes) {
    const auto frame = header(bytes);
    if (!frame || frame->size > bytes.size()) return std::nullopt;
    // The CRC of everything after the sync word, its own two bytes at the end included, is zero.
    const AVCRC* table = av_crc_get_table(AV_CRC_16_ANSI);
    if (av_crc(table, 0, bytes.data() + 2, frame->size - 2) != 0) return std::nullopt;
    return frame;
}

}  // namespace zmtr::mp4
