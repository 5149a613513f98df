#pragma once
#include "Ffmpeg.h"

#include <map>
#include <optional>
#include <string>

namespace zmtr {

// What a recording holds, as its container states it: the check of a mended file compares the
// file with this.
struct RecordingShape {
    std::map<std::string, int> tracks;  // by type: "video", "audio", "subtitle", "data", "attachment"
    double pictureRate = 0;             // of its first video track; 0 where the container states none
    std::optional<double> endsApart;    // seconds between the ends of its pictures and its sound, as stated

    int trackCount() const;
};

// A stream's type as the report names it; cover pictures are "attachment", not pictures.
std::string StreamType(const AVStream& stream);

// The first video stream that holds pictures (not a cover picture), or -1.
int PictureStream(const AVFormatContext& format);

RecordingShape ShapeOf(const AVFormatContext& format);

}  // namespace zmtr
