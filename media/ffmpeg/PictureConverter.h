#pragma once
// Converts pictures of any size and pixel format to 8-bit planar YUV 4:2:0 of one fixed size
// (bicubic), into one contiguous buffer: Y, then U, then V, rows without gaps (alignment 1).
#include "FfmpegHandles.h"

namespace media {

class PictureConverter {
public:
    // The buffer is allocated on the first conversion; ok() tells whether the size is usable.
    PictureConverter(int width, int height);

    // False when width × height cannot hold a YUV 4:2:0 picture (zero, negative or too large).
    bool ok() const { return bufferSize_ > 0; }

    // Makes (or keeps) the scaler for sources of this size and pixel format; false when
    // libswscale cannot convert from it.
    bool prepare(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat);

    // Converts `picture` into the buffer; null when it cannot be converted. The result stays
    // valid until the next call.
    const AVFrame* convert(const AVFrame& picture);

    // `picture` itself when it already is YUV 4:2:0 of the target size, else convert(picture).
    const AVFrame* conform(const AVFrame& picture);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool allocateBuffer();

    int width_;
    int height_;
    int bufferSize_;
    // The source the scaler was made for.
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    AVPixelFormat sourceFormat_ = AV_PIX_FMT_NONE;
    SwsContextPtr scaler_;
    AvBufferPtr buffer_;
    FramePtr converted_;
};

// True when `picture` is 8-bit planar YUV 4:2:0 of exactly width × height.
bool isYuv420pOfSize(const AVFrame& picture, int width, int height);

}  // namespace media
