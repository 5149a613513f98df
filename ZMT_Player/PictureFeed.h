#pragma once
// The FFmpeg side of the preview player: the pictures of the first video stream, one step per
// refresh event, each converted to YUV 4:2:0 of the size the stream starts with.
#include "DecodeStep.h"
#include "PictureConverter.h"
#include "VideoInput.h"

#include <functional>
#include <optional>

class PictureFeed {
public:
    // Opens the first video stream of `path`, writes its description to the library log and
    // prepares the conversion; nothing when the file cannot be opened or read, has no video
    // stream, or the stream cannot be decoded.
    static std::optional<PictureFeed> open(const char* path);

    int width() const { return converter_.width(); }
    int height() const { return converter_.height(); }

    // Gets a picture as one contiguous YUV 4:2:0 block: Y, U, V, each row right after the
    // previous one, linesize[0] == width.
    using PictureHandler = std::function<void(const AVFrame& picture)>;

    struct Step {
        bool inputEnded = false;  // a read failed: the end of the input or damaged data
        bool failed = false;      // a decoding error, or a picture that could not be converted
    };

    // Reads up to the next video packet and decodes it, handing on what comes out. Once the
    // input has ended, each step hands on one of the pictures the decoder still holds.
    Step step(const PictureHandler& onPicture);

private:
    PictureFeed(media::VideoInput input, media::PacketPtr packet);

    // Reads up to the next packet of the video stream; packets of other streams are dropped
    // on the way. False when a read fails; the packet is then empty.
    bool readVideoPacket();

    media::VideoInput input_;
    media::PictureConverter converter_;
    media::PacketPtr packet_;
    media::DecodeStep decode_;
};
