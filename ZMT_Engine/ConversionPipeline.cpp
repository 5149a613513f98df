#include "ConversionPipeline.h"

namespace {

// Decoded pictures waiting for conversion.
constexpr size_t kDecodedPictures = 2;
// Converted pictures in use at once: one being converted, one being written, one waiting.
constexpr int kConvertedPictures = 3;

}  // namespace

ConversionPipeline::ConversionPipeline(media::PictureConverter& converter, media::FrameStreamWriter& output)
    : converter_(converter),
      output_(output),
      decoded_(kDecodedPictures),
      converted_(kConvertedPictures),
      written_(kConvertedPictures),
      converting_([this] { convertPictures(); }),
      writing_([this] { writePictures(); }) {}

ConversionPipeline::~ConversionPipeline() { finish(); }

bool ConversionPipeline::submit(const AVFrame& picture) {
    media::FramePtr reference(av_frame_clone(&picture));
    return reference && decoded_.push(std::move(reference));
}

bool ConversionPipeline::finish() {
    decoded_.close();
    if (converting_.joinable()) converting_.join();
    if (writing_.joinable()) writing_.join();
    return !failed_;
}

void ConversionPipeline::convertPictures() {
    while (std::optional<media::FramePtr> picture = decoded_.pop()) {
        media::FramePtr target = takeEmptyPicture();
        if (!target || !converter_.convertInto(**picture, *target)) {
            // The pictures converted before are still written.
            failed_ = true;
            decoded_.close();
            break;
        }
        if (!converted_.push(std::move(target))) break;
    }
    converted_.close();
}

media::FramePtr ConversionPipeline::takeEmptyPicture() {
    if (picturesMade_ < kConvertedPictures) {
        ++picturesMade_;
        return converter_.makePicture();
    }
    std::optional<media::FramePtr> written = written_.pop();
    return written ? std::move(*written) : nullptr;
}

void ConversionPipeline::writePictures() {
    while (std::optional<media::FramePtr> picture = converted_.pop()) {
        if (!output_.write(**picture)) {
            // The stream is short now: nothing after this picture may follow it.
            failed_ = true;
            decoded_.close();
            converted_.close();
            written_.close();
            return;
        }
        written_.push(std::move(*picture));
    }
}
