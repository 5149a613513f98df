#include "PictureFeed.h"

namespace {

// What libavformat assumes for a stream that gives no rate.
constexpr AVRational kFallbackFrameRate{25, 1};

}  // namespace

PictureFeed::PictureFeed(media::VideoInput input, media::PacketPtr packet)
    : input_(std::move(input)),
      // Every picture is converted to the size and format the stream starts with, so what is
      // made for that size keeps working when later pictures differ.
      converter_(input_.decoder->width, input_.decoder->height),
      packet_(std::move(packet)),
      decode_(*input_.decoder),
      timeBase_(input_.format->streams[input_.videoStream]->time_base) {
    AVRational rate = av_guess_frame_rate(input_.format.get(), input_.format->streams[input_.videoStream], nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = kFallbackFrameRate;
    frameInterval_ = Seconds(av_q2d(av_inv_q(rate)));
    lastTime_ = -frameInterval_;
}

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

PictureFeed::Seconds PictureFeed::presentationTime(const AVFrame& picture) {
    const std::int64_t stamp = picture.best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) {
        lastTime_ += frameInterval_;
        return lastTime_;
    }
    const double seconds = static_cast<double>(stamp) * av_q2d(timeBase_);
    // The first stamped picture plays one interval after the pictures before it.
    if (!origin_) origin_ = seconds - (lastTime_ + frameInterval_).count();
    lastTime_ = Seconds(seconds - *origin_);
    return lastTime_;
}

bool PictureFeed::prepareNext() {
    bool converted = true;
    const auto keepWaiting = [&](const AVFrame& picture) {
        waiting_ = converter_.convert(picture);
        converted = waiting_ != nullptr;
        if (waiting_) waitingTime_ = presentationTime(picture);
        return false;  // one at a time: the others stay in the decoder
    };
    const auto ok = [&](const media::DecodeOutcome& outcome) { return outcome.error == 0 && converted; };

    // Pictures the last packet left in the decoder come first (a packet without data takes only
    // what is ready); a new packet goes in only once none is left, so the decoder takes it.
    av_packet_unref(packet_.get());
    if (!ok(decode_.send(packet_.get(), keepWaiting))) return false;
    if (waiting_) return true;

    // After a failed read the null packet asks the decoder for the pictures it holds.
    if (!inputEnded_) inputEnded_ = !readVideoPacket();
    const media::DecodeOutcome outcome = decode_.send(inputEnded_ ? nullptr : packet_.get(), keepWaiting);
    av_packet_unref(packet_.get());
    if (!ok(outcome)) return false;
    drained_ = inputEnded_ && !waiting_;
    return true;
}

PictureFeed::Step PictureFeed::step(Seconds played, const PictureHandler& onPicture) {
    if (waiting_ && waitingTime_ <= played) {
        onPicture(*waiting_);
        waiting_ = nullptr;
    }
    Step result;
    if (!waiting_ && !drained_) result.failed = !prepareNext();
    result.finished = drained_ && !waiting_;
    return result;
}
