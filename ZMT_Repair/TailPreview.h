#pragma once
#include "FfmpegHandles.h"
#include "RepairTypes.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace zmtr {

// The end of a program or transport stream, read and decoded ahead on a thread of its own while
// the remux reads the file from its start: whether the last picture of one stream is whole
// takes decoding its whole group of pictures, which would otherwise hold up the end of the remux.
// The answer holds only for the very packets it was found with.
class TailPreview {
public:
    // The pictures of stream `stream` in the last part of `input`, decoded with `parameters`:
    // those the remux's own check decodes with.
    TailPreview(const std::filesystem::path& input, int stream, const AVCodecParameters& parameters);
    ~TailPreview();  // stops the thread and waits for it
    TailPreview(const TailPreview&) = delete;
    TailPreview& operator=(const TailPreview&) = delete;

    // What LastPictureDecodesCleanly gives for `pictures` from `from` on, when those are the
    // packets the preview ended with; nothing otherwise. Waits for the preview.
    std::optional<bool> lastDecodesCleanly(const std::vector<media::PacketPtr>& pictures, std::size_t from);

private:
    media::CodecParametersPtr parameters_;
    std::atomic<bool> stop_{false};
    RepairContext context_;
    std::vector<media::PacketPtr> group_;  // from the last key picture read to the end
    std::optional<bool> answer_;
    std::thread thread_;

    void run(const std::filesystem::path& input, int stream);
    void readGroup(AVFormatContext& format, int stream);
};

}  // namespace zmtr
