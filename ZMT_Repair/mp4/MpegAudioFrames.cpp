/*
 * Recognises MP3 frames of one known sound track. A header must first match the track's sampling
 * rate and channels and give a length; frameAt() then has the decoder confirm exactly that many
 * bytes. The decoder, packet and frame are opened once and reused for each check.
 */
#include "MpegAudioFrames.h"

#include "RepairTypes.h"
#include "StrictDecoder.h"

#include <array>

namespace zmtr::mp4 {
namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr std::array<int, 3> kRates{44100, 48000, 32000};  // MPEG-1; MPEG-2 halves them, MPEG-2.5 quarters them
// Layer III bit rates in kbit/s by index 1..14: of MPEG-1, and of MPEG-2 and 2.5.
constexpr std::array<int, 14> kLayer3Rates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 14> kLowRates{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int kMonoMode = 3;
constexpr int kReservedEmphasis = 2;

}  // namespace

MpegAudioFrames::MpegAudioFrames(const AVCodecParameters& sound)
    : sampleRate_(sound.sample_rate), mono_(sound.ch_layout.nb_channels == 1),
      decoder_(openStrictDecoder(sound)), packet_(av_packet_alloc()), decoded_(av_frame_alloc()) {
    if (!decoder_ || !packet_ || !decoded_) {
        throw Unrecoverable(repairprotocol::reason::kBadReference, "The sound of the reference cannot be decoded.");
    }
}

std::uint32_t MpegAudioFrames::sizeOf(std::span<const std::uint8_t> bytes) const {
    if (bytes.size() < kHeaderBytes || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return 0;
    const int version = (bytes[1] >> 3) & 3;  // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
    const bool layer3 = ((bytes[1] >> 1) & 3) == 1;
    const int rateIndex = bytes[2] >> 4, frequency = (bytes[2] >> 2) & 3, padding = (bytes[2] >> 1) & 1;
    const int mode = bytes[3] >> 6;
    // These checks also guard the tables below: rate index 0 or 15 and frequency 3 would read
    // outside them. Every mode but mono counts as matching a track that is not mono.
    if (version == 1 || !layer3 || rateIndex == 0 || rateIndex == 15 || frequency == 3 ||
        (bytes[3] & 3) == kReservedEmphasis || (mode == kMonoMode) != mono_) {
        return 0;
    }
    // Frequency index 0 gives 44100 for MPEG-1, 22050 for MPEG-2 and 11025 for MPEG-2.5.
    const int rate = kRates[frequency] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (rate != sampleRate_) return 0;
    const bool mpeg1 = version == 3;
    const int bitRate = (mpeg1 ? kLayer3Rates : kLowRates)[rateIndex - 1] * 1000;
    // MPEG-2 and 2.5 frames hold 576 sound samples, MPEG-1 frames 1152.
    const int perBit = mpeg1 ? 144 : 72;
    // The factor is the samples per frame divided by 8 bits. At 128 kbit/s and 44100 Hz, 144 *
    // 128000 / 44100 is cut to 417 bytes, or 418 with padding; the division must round down before
    // padding is added.
    return static_cast<std::uint32_t>(perBit * bitRate / rate + padding);
}

bool MpegAudioFrames::decodes(std::span<const std::uint8_t> frame) {
    if (sendAlone(*decoder_, *packet_, frame) < 0) return false;
    const bool decoded = avcodec_receive_frame(decoder_.get(), decoded_.get()) >= 0;
    // Only whether a frame came out matters, so its samples are released at once.
    av_frame_unref(decoded_.get());
    return decoded;
}

std::optional<SyncFrame> MpegAudioFrames::frameAt(std::span<const std::uint8_t> bytes) {
    const std::uint32_t size = sizeOf(bytes);
    // The cheap header test comes first because decoding costs far more. A frame that runs past
    // `bytes` is refused, though headerAt() would accept its header.
    if (size <= kHeaderBytes || size > bytes.size() || !decodes(bytes.first(size))) return std::nullopt;
    return SyncFrame{size, 1, false};
}

}  // namespace zmtr::mp4
