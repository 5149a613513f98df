#include "ConversionPipeline.h"

namespace {

// Decoded pictures waiting for conversion.
constexpr size_t kDecodedPictures = 2;
// Pictures of the stream's size and format waiting to be written.
constexpr size_t kUniformPictures = 3;

}  // namespace

ConversionPipeline::ConversionPipeline(media::PictureConverter& converter, media::FrameStreamWriter& output)
    : converter_(converter),
      output_(output),
      decoded_(kDecodedPictures),
      uniform_(kUniformPictures),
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

media::FramePtr ConversionPipeline::uniform(media::FramePtr picture) {
    // Converting would only copy it.
    if (media::isYuv420pOfSize(*picture, converter_.width(), converter_.height())) return picture;
    media::FramePtr converted = converter_.makePicture();
    if (!converted || !converter_.convertInto(*picture, *converted)) return nullptr;
    return converted;
}

void ConversionPipeline::convertPictures() {
    while (std::optional<media::FramePtr> picture = decoded_.pop()) {
        media::FramePtr written = uniform(std::move(*picture));
        if (!written) {
            // The pictures converted before are still written.
            failed_ = true;
            decoded_.close();
            break;
        }
        if (!uniform_.push(std::move(written))) break;
    }
    uniform_.close();
}

void ConversionPipeline::writePictures() {
    while (std::optional<media::FramePtr> picture = uniform_.pop()) {
        if (!output_.write(**picture)) {
            // The stream is short now: nothing after this picture may follow it.
            failed_ = true;
            decoded_.close();
            uniform_.close();
            return;
        }
    }
}
