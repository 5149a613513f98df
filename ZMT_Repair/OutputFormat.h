#pragma once
#include "Ffmpeg.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zmtr {

// The muxer that writes the input's own kind of file back, with the options that make the
// result complete: MP4/MOV with the input's brand and the index at the front, Matroska or WebM
// by the input's DocType, M2TS with its 192-byte packets, FLV with a key-frame index.
struct OutputChoice {
    const AVOutputFormat* format = nullptr;  // none: libavformat cannot write this kind of file
    std::vector<std::pair<std::string, std::string>> options;
};

OutputChoice ChooseOutput(const AVFormatContext& input, const std::filesystem::path& inputPath);

}  // namespace zmtr
