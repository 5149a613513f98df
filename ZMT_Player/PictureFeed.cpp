#include "PictureFeed.h"

PictureFeed::PictureFeed(media::VideoInput input, media::PacketPtr packet)
    : input_(std::move(input)),
      // Every picture is converted to the size and format the stream starts with, so what is
      // made for that size keeps working when later pictures differ.
      converter_(input_.decoder->width, input_.decoder->height),
      packet_(std::move(packet)),
      decode_(*input_.decoder) {}

std::optional<PictureFeed> PictureFeed::open(const char* path) {
    // One decoder thread, the library's default: more would hold pictures back for longer.
    std::optional<media::VideoInput> input = media::openFirstVideoStream(path, 1);
    if (!input) return std::nullopt;
    media::PacketPtr packet(av_packet_alloc());
    if (!packet) return std::nullopt;
    std::optional<PictureFeed> feed(PictureFeed(std::move(*input), std::move(packet)));
    // The description comes before the scaler, whose warnings follow it on the log.
    av_dump_format(feed->input_.format.get(), 0, path, 0);
    const AVCodecContext& decoder = *feed->input_.decoder;
    if (!feed->converter_.prepare(decoder.width, decoder.height, decoder.pix_fmt)) return std::nullopt;
    return feed;
}

bool PictureFeed::readVideoPacket() {
    while (av_read_frame(input_.format.get(), packet_.get()) >= 0) {
        if (packet_->stream_index == input_.videoStream) return true;
        av_packet_unref(packet_.get());
    }
    return false;
}

PictureFeed::Step PictureFeed::step(const PictureHandler& onPicture) {
    Step result;
    // After a failed read the empty packet asks the decoder for the pictures it holds.
    result.inputEnded = !readVideoPacket();
    const auto convertAndHandOn = [&](const AVFrame& picture) {
        const AVFrame* converted = converter_.convert(picture);
        if (!converted) {
            result.failed = true;
            return false;
        }
        onPicture(*converted);
        return !result.inputEnded;
    };
    const media::DecodeOutcome outcome = decode_.send(result.inputEnded ? nullptr : packet_.get(), convertAndHandOn);
    av_packet_unref(packet_.get());
    if (outcome.error != 0) result.failed = true;
    return result;
}
