#include "DecodeStep.h"

#include <new>

namespace media {

DecodeStep::DecodeStep(AVCodecContext& decoder) : decoder_(decoder), picture_(av_frame_alloc()) {
    if (!picture_) throw std::bad_alloc();
}

DecodeOutcome DecodeStep::send(const AVPacket* packet, const PictureHandler& onPicture) {
    // An empty packet from a demuxer carries no picture. Sent on, it would start the drain for
    // good and every later picture would be lost, so only the pictures that are ready are taken.
    if (packet && packet->size == 0) {
        bool received = false;
        return receiveAll(onPicture, received);
    }
    for (;;) {
        const int sent = avcodec_send_packet(&decoder_, packet);
        // EOF: the decoder was drained before and takes nothing more, which is "no picture".
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) return {sent, false};
        bool received = false;
        const DecodeOutcome outcome = receiveAll(onPicture, received);
        if (!outcome.ok() || sent != AVERROR(EAGAIN)) return outcome;
        // The decoder refused the packet until its pictures were taken; they are, so try
        // again. It must have given at least one, or it would refuse for ever.
        if (!received) return {AVERROR_BUG, false};
    }
}

DecodeOutcome DecodeStep::receiveAll(const PictureHandler& onPicture, bool& received) {
    for (;;) {
        const int result = avcodec_receive_frame(&decoder_, picture_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
        if (result < 0) return {result, false};
        received = true;
        const bool keepGoing = onPicture(*picture_);
        av_frame_unref(picture_.get());
        if (!keepGoing) return {0, true};
    }
}

}  // namespace media
