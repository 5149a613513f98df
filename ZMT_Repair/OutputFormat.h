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
//
// The MP4 index goes at the front in one of two ways. `IndexPlacement::Reserved` leaves room
// for it before the media data, twice the input's own index and some: written once, at the
// speed of a plain copy. When that room is too small, `MovedToFront` writes the index at the
// end and moves it forward, which rewrites the whole file.
struct OutputChoice {
    const AVOutputFormat* format = nullptr;  // none: libavformat cannot write this kind of file
    std::vector<std::pair<std::string, std::string>> options;
};

enum class IndexPlacement { Reserved, MovedToFront };

OutputChoice ChooseOutput(const AVFormatContext& input, const std::filesystem::path& inputPath, IndexPlacement placement);

}  // namespace zmtr
