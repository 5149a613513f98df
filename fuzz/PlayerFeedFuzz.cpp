// ZMTP's decode path on one fuzz input: the bytes are the file it previews. Every refresh step
// the player would take, up to the end of the input and through the held pictures, without
// the window.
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
    bool shown = false;
    // Reads every byte the texture update reads from the one block it is given.
    const auto show = [&](const AVFrame& picture) {
        volatile std::uint8_t sum = 0;
        for (std::size_t i = 0; i < pictureBytes; ++i) sum = static_cast<std::uint8_t>(sum + picture.data[0][i]);
        shown = true;
    };
    PictureFeed::Step step;
    do {
        step = feed->step(show);
    } while (!step.inputEnded && !step.failed);
    if (step.failed) return 0;  // where the player ends with -1
    // The refresh events queued behind the end each take one held picture.
    do {
        shown = false;
        step = feed->step(show);
    } while (shown && !step.failed);
    return 0;
}
