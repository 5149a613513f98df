#pragma once
// The FFmpeg side of the preview player: the pictures of the first video stream, each converted
// to YUV 4:2:0 of the size the stream starts with and handed on once its presentation time has
// come.
#include "DecodeStep.h"
#include "PictureConverter.h"
#include "VideoInput.h"

#include <chrono>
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

    // Times of the playing; in floating point, so that no time stamp of a damaged file can
    // overflow them.
    using Seconds = std::chrono::duration<double>;

    struct Step {
        bool finished = false;  // the input has ended and every picture has been handed on
        bool failed = false;    // a decoding error, or a picture that could not be converted
    };

    // One refresh tick, `played` into the playing: hands on the waiting picture if its
    // presentation time (counted from the first picture's) has come; then, with no picture
    // waiting, reads and decodes up to the next video packet to have the next one ready. A read
    // that fails ends the input (its end, or damaged data); the pictures the decoder still holds
    // follow one by one.
    Step step(Seconds played, const PictureHandler& onPicture);

private:
    PictureFeed(media::VideoInput input, media::PacketPtr packet);

    // Reads up to the next packet of the video stream; packets of other streams are dropped
    // on the way. False when a read fails; the packet is then empty.
    bool readVideoPacket();

    // Converts the decoder's next picture and keeps it waiting, decoding one more packet when
    // the decoder has none ready. False on a decoding or conversion error.
    bool prepareNext();

    // When `picture` is due: its time stamp counted from the first picture's; a picture
    // without one comes a frame interval after the one before.
    Seconds presentationTime(const AVFrame& picture);

    media::VideoInput input_;
    media::PictureConverter converter_;
    media::PacketPtr packet_;
    media::DecodeStep decode_;
    AVRational timeBase_;
    Seconds frameInterval_;
    std::optional<double> origin_;  // the time stamp, in seconds, that plays at 0
    Seconds lastTime_;
    const AVFrame* waiting_ = nullptr;  // converted, in the converter's buffer
    Seconds waitingTime_{0};
    bool inputEnded_ = false;
    bool drained_ = false;
};
