/*
 * Picks the frame parser for a video codec from its FFmpeg parameters, so callers work through the
 * PictureSyntax interface alone; any codec without a case here gives null, which they must check
 * for.
 */
#include "PictureSyntax.h"

#include "DvFrames.h"
#include "H263Frames.h"
#include "JpegFrames.h"
#include "Mpeg4VideoFrames.h"
#include "ProResFrames.h"

namespace zmtr::mp4 {

std::unique_ptr<PictureSyntax> makePictureSyntax(const AVCodecParameters& video, std::uint64_t largest) {
    switch (video.codec_id) {
    case AV_CODEC_ID_PRORES:
        return std::make_unique<ProResFrames>(video.width, video.height);
    case AV_CODEC_ID_MJPEG:
        return std::make_unique<JpegFrames>(video.width, video.height, largest);
    case AV_CODEC_ID_MPEG4:
        // A negative extradata size counts as zero, since the cast to size_t would turn it into a
        // huge span length.
        return std::make_unique<Mpeg4VideoFrames>(
            std::span<const std::uint8_t>(video.extradata, static_cast<std::size_t>(std::max(video.extradata_size, 0))));
    case AV_CODEC_ID_H263:
        return std::make_unique<H263Frames>(video.width, video.height);
    case AV_CODEC_ID_DVVIDEO:
        return std::make_unique<DvFrames>(video.width, video.height);
    default:
        return nullptr;
    }
}

}  // namespace zmtr::mp4
