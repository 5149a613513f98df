#include "PictureFeed.h"

PictureFeed::PictureFeed(VideoSource source, media::PacketPtr packet)
    : source_(std::move(source)),
      // Every picture is converted to the size and format the stream starts with, so what is
      // made for that size keeps working when later pictures differ.
      converter_(source_.decoder().width, source_.decoder().height),
      packet_(std::move(packet)),
      decode_(source_.decoder()) {}

std::optional<PictureFeed> PictureFeed::open(const char* path) {
    std::optional<VideoSource> source = VideoSource::open(path);
    if (!source) return std::nullopt;
    media::PacketPtr packet(av_packet_alloc());
    if (!packet) return std::nullopt;
    std::optional<PictureFeed> feed(PictureFeed(std::move(*source), std::move(packet)));
    const AVCodecContext& decoder = feed->source_.decoder();
    if (!feed->converter_.prepare(decoder.width, decoder.height, decoder.pix_fmt)) return std::nullopt;
    return feed;
}

PictureFeed::Step PictureFeed::step(const PictureHandler& onPicture) {
    Step result;
    // After a failed read the empty packet asks the decoder for the pictures it holds.
    result.inputEnded = !source_.readVideoPacket(*packet_);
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
