#pragma once
// Converts pictures of any size and pixel format to 8-bit planar YUV 4:2:0 of one fixed size
// (bicubic). With one thread the result is one contiguous block: Y, then U, then V, rows
// without gaps (alignment 1). With more, each picture is converted in that many horizontal
// slices at once, and every row is padded to whole 64-byte blocks: the slices write the ends of
// their rows with whole vector stores, which would reach into the next slice's first row.
#include "FfmpegHandles.h"

#include <cstddef>

namespace media {

class PictureConverter {
public:
    // ok() tells whether the size is usable; `threads` is the number of slices per picture.
    PictureConverter(int width, int height, int threads = 1);

    // False when width × height cannot hold a YUV 4:2:0 picture (zero, negative or too large).
    bool ok() const { return bufferSize_ > 0; }

    // Makes (or keeps) the scaler for sources of this size and pixel format; false when
    // libswscale cannot convert from it.
    bool prepare(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat);

    // A picture of the target size and format, laid out as described above, to convert into;
    // null when it cannot be allocated. Its block returns to the converter's pool when the
    // picture is freed, on any thread.
    FramePtr makePicture();

    // Converts `picture` into `target` (made by makePicture); false when it cannot be converted.
    // `picture` must be reference counted, as decoded pictures are.
    bool convertInto(const AVFrame& picture, AVFrame& target);

    // Converts `picture` into a picture of its own; null when it cannot be converted. The
    // result stays valid until the next call.
    const AVFrame* convert(const AVFrame& picture);

    // `picture` itself when it already is YUV 4:2:0 of the target size, else convert(picture).
    const AVFrame* conform(const AVFrame& picture);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    int threads_;
    int bufferSize_;
    // The layout of the pictures it makes: row lengths and plane sizes in bytes.
    int lumaRow_ = 0;
    int chromaRow_ = 0;
    std::ptrdiff_t lumaBytes_ = 0;
    std::ptrdiff_t chromaBytes_ = 0;
    BufferPoolPtr pictureBlocks_;
    // The source the scaler was made for.
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    AVPixelFormat sourceFormat_ = AV_PIX_FMT_NONE;
    SwsContextPtr scaler_;
    FramePtr converted_;
};

// True when `picture` is 8-bit planar YUV 4:2:0 of exactly width × height.
bool isYuv420pOfSize(const AVFrame& picture, int width, int height);

}  // namespace media
