// ZMTP's decode path on one fuzz input: the bytes are the file it previews. Every refresh step
// the player would take, to the end of the input and through the held pictures, without the
// window, at a play time by which every picture is due.
#include "FuzzWorkspace.h"
#include "PictureFeed.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterWorkspace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeInput("input.media", data, size);
    std::optional<PictureFeed> feed = PictureFeed::open("input.media");
    if (!feed) return 0;
    const auto pictureBytes =
        static_cast<std::size_t>(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, feed->width(), feed->height(), 1));
    // Reads every byte the texture update reads from the one block it is given.
    const auto show = [&](const AVFrame& picture) {
        volatile std::uint8_t sum = 0;
        for (std::size_t i = 0; i < pictureBytes; ++i) sum = static_cast<std::uint8_t>(sum + picture.data[0][i]);
    };
    PictureFeed::Step step;
    do {
        step = feed->step(PictureFeed::Seconds::max(), show);
    } while (!step.finished && !step.failed);  // failed: where the player ends with -1
    return 0;
}
