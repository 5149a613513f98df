#pragma once
// The input side of the preview player: the opened media file, its first video stream and the
// decoder opened on that stream.
#include "FfmpegHandles.h"

#include <optional>

class VideoSource {
public:
    // Opens `path` and the decoder of its first video stream; nothing when the file cannot be
    // opened or read, has no video stream, or the stream cannot be decoded.
    static std::optional<VideoSource> open(const char* path);

    AVFormatContext& input() const { return *input_; }
    AVCodecContext& decoder() const { return *decoder_; }

    // Reads up to the next packet of the video stream; packets of other streams are dropped on
    // the way. False when a read fails (end of input or damaged data); the packet is then empty.
    bool readVideoPacket(AVPacket& packet) const;

private:
    VideoSource(media::FormatContextPtr input, int videoStream, media::CodecContextPtr decoder);

    media::FormatContextPtr input_;
    int videoStream_;
    media::CodecContextPtr decoder_;
};
