#include "PictureConverter.h"

namespace media {

PictureConverter::PictureConverter(int width, int height)
    : width_(width), height_(height), bufferSize_(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1)) {}

bool PictureConverter::prepare(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat) {
    // libswscale aborts the process on a format it does not know (e.g. none yet) instead of failing.
    if (!ok() || !sws_isSupportedInput(sourceFormat)) return false;
    if (scaler_ && sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && sourceFormat == sourceFormat_)
        return true;
    // Compared here, not by sws_getCachedContext: a scaler stores full-range (yuvj) formats as
    // their limited-range twins, so that would make a new one for every such picture.
    scaler_.reset(sws_getContext(sourceWidth, sourceHeight, sourceFormat, width_, height_, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr));
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    sourceFormat_ = sourceFormat;
    return scaler_ != nullptr;
}

bool PictureConverter::allocateBuffer() {
    if (buffer_) return true;
    converted_.reset(av_frame_alloc());
    // libswscale's vector code stores whole registers, so the last rows of the last plane may
    // be written a little past their end; the slack after the block takes that, the layout of the
    // planes themselves stays contiguous.
    constexpr size_t kScalerSlack = 64;
    buffer_.reset(static_cast<std::uint8_t*>(av_mallocz(static_cast<size_t>(bufferSize_) + kScalerSlack)));
    if (!converted_ || !buffer_) return false;
    if (av_image_fill_arrays(converted_->data, converted_->linesize, buffer_.get(), AV_PIX_FMT_YUV420P, width_,
                             height_, 1) < 0)
        return false;
    converted_->format = AV_PIX_FMT_YUV420P;
    converted_->width = width_;
    converted_->height = height_;
    return true;
}

const AVFrame* PictureConverter::convert(const AVFrame& picture) {
    if (!prepare(picture.width, picture.height, static_cast<AVPixelFormat>(picture.format))) return nullptr;
    if (!allocateBuffer()) return nullptr;
    if (sws_scale(scaler_.get(), picture.data, picture.linesize, 0, picture.height, converted_->data,
                  converted_->linesize) <= 0)
        return nullptr;
    return converted_.get();
}

const AVFrame* PictureConverter::conform(const AVFrame& picture) {
    return isYuv420pOfSize(picture, width_, height_) ? &picture : convert(picture);
}

bool isYuv420pOfSize(const AVFrame& picture, int width, int height) {
    return picture.format == AV_PIX_FMT_YUV420P && picture.width == width && picture.height == height;
}

}  // namespace media
