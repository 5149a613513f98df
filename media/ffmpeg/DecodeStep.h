#pragma once
// The one decode step every tool uses: hands a packet to the decoder and passes on every
// picture it returns. A packet may yield no picture or several; none is lost.
#include "FfmpegHandles.h"

#include <functional>

namespace media {

struct DecodeOutcome {
    int error = 0;         // the decoder's negative error code; 0 when it reported none
    bool stopped = false;  // the picture handler asked to stop
    bool ok() const { return error == 0 && !stopped; }
};

class DecodeStep {
public:
    // Called with each picture in the order the decoder returns it; return false to stop.
    // The picture is valid only during the call.
    using PictureHandler = std::function<bool(const AVFrame& picture)>;

    // `decoder` must be open and outlive this object.
    explicit DecodeStep(AVCodecContext& decoder);

    // Decodes one packet. A null packet asks for the pictures the decoder still holds (the
    // drain); repeating it after the decoder is empty yields nothing. A packet of size 0 decodes
    // nothing and leaves the decoder taking packets.
    DecodeOutcome send(const AVPacket* packet, const PictureHandler& onPicture);

    // The drain: send with a null packet.
    DecodeOutcome drain(const PictureHandler& onPicture) { return send(nullptr, onPicture); }

private:
    // Passes on every picture that is ready; sets `received` when at least one came out.
    DecodeOutcome receiveAll(const PictureHandler& onPicture, bool& received);

    AVCodecContext& decoder_;
    FramePtr picture_;
};

}  // namespace media
