#pragma once
// The first video stream of a media file with its decoder open: what every tool that reads
// containers starts from.
#include "FfmpegHandles.h"

#include <optional>

namespace media {

struct VideoInput {
    FormatContextPtr format;
    int videoStream = -1;  // index of the first stream, in index order, that carries video
    CodecContextPtr decoder;
};

// Opens `path` (anything libavformat opens, network addresses included), reads its stream
// information, picks the first video stream and opens its decoder on the stream's
// parameters with `threadCount` decoder threads (0: the library chooses). Nothing on any
// failure: the input does not open, has no video stream, or has no decoder that opens.
std::optional<VideoInput> openFirstVideoStream(const char* path, int threadCount);

}  // namespace media
