#pragma once
// MP3 frames (MPEG-1, 2 and 2.5 Layer III): an 11-bit sync word, then a header whose version,
// bit rate, sampling rate and padding give the frame's length. Its CRC is optional, so a frame is
// checked by decoding it. In MP4/MOV one sample is one frame. (Layer II is not taken: bytes of
// pictures decode as Layer II frames too readily.)
#include "FfmpegHandles.h"
#include "SyncFrames.h"


namespace zmtr::mp4 {

class MpegAudioFrames final : public SyncFrames {
public:
    // Frames at `sound`'s sampling rate and with its channels.
    // Throws Unrecoverable when its decoder does not open.
    explicit MpegAudioFrames(const AVCodecParameters& sound);

    std::optional<SyncFrame> frameAt(std::span<const std::uint8_t> bytes) override;
    bool headerAt(std::span<const std::uint8_t> bytes) const override { return sizeOf(bytes) > 0; }
    // 320 kbit/s at 32 kHz, or 160 kbit/s at 8 kHz.
    std::size_t largestFrame() const override { return 1441; }
    int blocksPerSample() const override { return 1; }

private:
    // The length of the frame whose header starts `bytes`; 0 when it is no header of this track's.
    std::uint32_t sizeOf(std::span<const std::uint8_t> bytes) const;
    bool decodes(std::span<const std::uint8_t> frame);

    int sampleRate_;
    bool mono_;
    media::CodecContextPtr decoder_;
    media::PacketPtr packet_;
    media::FramePtr decoded_;
};

}  // namespace zmtr::mp4
