#include "PictureConverter.h"

#include <climits>

namespace media {
namespace {

// Rows of a picture converted in slices start on whole 64-byte blocks (see the header).
constexpr int kSliceRowAlignment = 64;
// libswscale's vector code stores whole registers, so the last row of the last plane may be
// written a little past its end; the slack after the block takes that.
constexpr int kScalerSlack = 64;

// The plain format a full-range (yuvj) format stands for; none for every other format.
AVPixelFormat plainTwinOfFullRange(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
        default: return AV_PIX_FMT_NONE;
    }
}

// A bicubic scaler to YUV 4:2:0 of width × height, working in `threads` slices.
SwsContextPtr makeScaler(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat, int width, int height,
                         int threads) {
    SwsContextPtr scaler(sws_alloc_context());
    if (!scaler) return nullptr;
    // libswscale takes a yuvj format as its plain twin in full range, and warns that it is
    // deprecated from every slice it makes. The twin is chosen here and the warning given once,
    // as a scaler of one slice gives it.
    const AVPixelFormat twin = plainTwinOfFullRange(sourceFormat);
    const bool fullRange = twin != AV_PIX_FMT_NONE;
    SwsContext* context = scaler.get();
    const bool set = av_opt_set_int(context, "srcw", sourceWidth, 0) >= 0 &&
                     av_opt_set_int(context, "srch", sourceHeight, 0) >= 0 &&
                     av_opt_set_int(context, "src_format", fullRange ? twin : sourceFormat, 0) >= 0 &&
                     (!fullRange || av_opt_set_int(context, "src_range", 1, 0) >= 0) &&
                     av_opt_set_int(context, "dstw", width, 0) >= 0 &&
                     av_opt_set_int(context, "dsth", height, 0) >= 0 &&
                     av_opt_set_int(context, "dst_format", AV_PIX_FMT_YUV420P, 0) >= 0 &&
                     av_opt_set_int(context, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
                     av_opt_set_int(context, "threads", threads, 0) >= 0;
    if (!set) return nullptr;
    if (fullRange)
        av_log(context, AV_LOG_WARNING, "deprecated pixel format used, make sure you did set range correctly\n");
    if (sws_init_context(context, nullptr, nullptr) < 0) return nullptr;
    return scaler;
}

}  // namespace

PictureConverter::PictureConverter(int width, int height, int threads)
    : width_(width),
      height_(height),
      threads_(threads),
      bufferSize_(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1)) {
    if (!ok()) return;
    const int rowAlignment = threads > 1 ? kSliceRowAlignment : 1;
    lumaRow_ = FFALIGN(width, rowAlignment);
    chromaRow_ = FFALIGN((width + 1) / 2, rowAlignment);
    lumaBytes_ = std::ptrdiff_t{lumaRow_} * height;
    chromaBytes_ = std::ptrdiff_t{chromaRow_} * ((height + 1) / 2);
    const std::ptrdiff_t blockBytes = lumaBytes_ + 2 * chromaBytes_ + kScalerSlack;
    if (blockBytes <= INT_MAX)
        pictureBlocks_.reset(av_buffer_pool_init(static_cast<size_t>(blockBytes), av_buffer_allocz));
}

bool PictureConverter::prepare(int sourceWidth, int sourceHeight, AVPixelFormat sourceFormat) {
    // libswscale aborts the process on a format it does not know (e.g. none yet) instead of failing.
    if (!ok() || !sws_isSupportedInput(sourceFormat)) return false;
    if (scaler_ && sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && sourceFormat == sourceFormat_)
        return true;
    scaler_ = makeScaler(sourceWidth, sourceHeight, sourceFormat, width_, height_, threads_);
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    sourceFormat_ = sourceFormat;
    return scaler_ != nullptr;
}

FramePtr PictureConverter::makePicture() {
    if (!pictureBlocks_) return nullptr;
    FramePtr picture(av_frame_alloc());
    if (!picture) return nullptr;
    // Held by the frame as a reference, so the scaler converts into this block, not a copy.
    picture->buf[0] = av_buffer_pool_get(pictureBlocks_.get());
    if (!picture->buf[0]) return nullptr;
    picture->data[0] = picture->buf[0]->data;
    picture->data[1] = picture->data[0] + lumaBytes_;
    picture->data[2] = picture->data[1] + chromaBytes_;
    picture->linesize[0] = lumaRow_;
    picture->linesize[1] = chromaRow_;
    picture->linesize[2] = chromaRow_;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width_;
    picture->height = height_;
    return picture;
}

bool PictureConverter::convertInto(const AVFrame& picture, AVFrame& target) {
    if (!prepare(picture.width, picture.height, static_cast<AVPixelFormat>(picture.format))) return false;
    return sws_scale_frame(scaler_.get(), &target, &picture) >= 0;
}

const AVFrame* PictureConverter::convert(const AVFrame& picture) {
    if (!converted_) converted_ = makePicture();
    if (!converted_ || !convertInto(picture, *converted_)) return nullptr;
    return converted_.get();
}

const AVFrame* PictureConverter::conform(const AVFrame& picture) {
    return isYuv420pOfSize(picture, width_, height_) ? &picture : convert(picture);
}

bool isYuv420pOfSize(const AVFrame& picture, int width, int height) {
    return picture.format == AV_PIX_FMT_YUV420P && picture.width == width && picture.height == height;
}

}  // namespace media
