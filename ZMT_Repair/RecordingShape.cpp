/*
 * Sums up an opened container from its stream headers, without reading packets. ShapeOf counts the
 * tracks by StreamType, then takes the rate and stated end of the stream PictureStream picks and
 * compares that end with each audio stream's.
 */
#include "RecordingShape.h"

#include <cmath>
#include <numeric>

namespace zmtr {
namespace {

// In seconds: start 9000 and duration 90000 at a time base of 1/90000 end at 1.1. An unset start
// counts as 0, an unset duration gives no end.
std::optional<double> statedEnd(const AVStream& stream) {
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0) return std::nullopt;
    const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    return static_cast<double>(start + stream.duration) * av_q2d(stream.time_base);
}

double rateOf(const AVStream& stream) {
    // The average rate comes first; r_frame_rate serves only when that is unset.
    for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0) return av_q2d(rate);
    return 0;
}

}  // namespace

int RecordingShape::trackCount() const {
    return std::accumulate(tracks.begin(), tracks.end(), 0, [](int sum, const auto& entry) { return sum + entry.second; });
}

std::string StreamType(const AVStream& stream) {
    // Tested before the codec type, since a cover picture's codec type is video too.
    if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) return "attachment";
    const char* name = av_get_media_type_string(stream.codecpar->codec_type);
    return name ? name : "data";
}

int PictureStream(const AVFormatContext& format) {
    for (unsigned i = 0; i < format.nb_streams; ++i)
        if (StreamType(*format.streams[i]) == "video") return static_cast<int>(i);
    return -1;
}

RecordingShape ShapeOf(const AVFormatContext& format) {
    RecordingShape shape;
    for (unsigned i = 0; i < format.nb_streams; ++i) ++shape.tracks[StreamType(*format.streams[i])];
    const int pictures = PictureStream(format);
    if (pictures < 0) return shape;
    const AVStream& video = *format.streams[pictures];
    shape.pictureRate = rateOf(video);
    const std::optional<double> videoEnd = statedEnd(video);
    for (unsigned i = 0; i < format.nb_streams && videoEnd; ++i) {
        if (StreamType(*format.streams[i]) != "audio") continue;
        // Keeps the widest gap: pictures ending at 10.0 with sound at 9.5 and 10.2 give 0.5.
        // Without a stated end on both sides endsApart stays empty, which differs from 0.
        if (const std::optional<double> soundEnd = statedEnd(*format.streams[i]))
            shape.endsApart = std::max(shape.endsApart.value_or(0.0), std::abs(*videoEnd - *soundEnd));
    }
    return shape;
}

}  // namespace zmtr
