/*
 * Feeds the first indexed samples, one packet each, to a decoder opened from the reference's video
 * parameters and counts the pictures that come out. A failed allocation, a short read or a
 * decoding error ends the check with false.
 */
#include "PictureCheck.h"

#include "StrictDecoder.h"

#include <algorithm>

namespace zmtr::mp4 {
namespace {

// Receives every picture the decoder has ready; false on a decoding error.
bool receiveAll(AVCodecContext& decoder, AVFrame& picture, std::size_t& pictures) {
    for (;;) {
        const int result = avcodec_receive_frame(&decoder, &picture);
        // EAGAIN means the decoder wants another packet, EOF that it is drained; neither is an
        // error.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return false;
        ++pictures;
        av_frame_unref(&picture);
    }
}

}  // namespace

bool firstPicturesDecode(InputFile& input, const SampleIndex& index, const ReferenceRecording& reference,
                         std::size_t count) {
    media::CodecContextPtr decoder = openStrictDecoder(*reference.video().parameters);
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr picture(av_frame_alloc());
    if (!decoder || !packet || !picture) return false;

    std::size_t pictures = 0;
    const std::size_t tried = std::min(count, index.video.size());
    for (std::size_t i = 0; i < tried; ++i) {
        const VideoSample& sample = index.video[i];
        if (av_new_packet(packet.get(), static_cast<int>(sample.size)) < 0) return false;
        if (input.readAt(sample.offset, packet->data, sample.size) != sample.size) return false;
        if (sample.key) packet->flags |= AV_PKT_FLAG_KEY;
        const bool sent = avcodec_send_packet(decoder.get(), packet.get()) >= 0;
        av_packet_unref(packet.get());
        // Emptying the decoder after each packet keeps it from refusing the next one with EAGAIN.
        if (!sent || !receiveAll(*decoder, *picture, pictures)) return false;
    }
    // The null packet starts draining, so pictures held back for reordering are counted too.
    if (avcodec_send_packet(decoder.get(), nullptr) < 0 || !receiveAll(*decoder, *picture, pictures)) return false;
    // With an empty index nothing above fails, and the zero count makes the answer false.
    return pictures > 0;
}

}  // namespace zmtr::mp4
