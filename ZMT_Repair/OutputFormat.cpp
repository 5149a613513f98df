#include "OutputFormat.h"

#include "mp4/Boxes.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace zmtr {
namespace {

std::string firstBytes(const std::filesystem::path& path, std::size_t count) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

const AVOutputFormat* muxer(const char* name) { return av_guess_format(name, nullptr, nullptr); }

// Size of the input's movie box (its index), 0 when it has none.
std::int64_t movieBoxSize(const std::filesystem::path& path) {
    mp4::InputFile file(path);
    for (const mp4::BoxHeader& box : mp4::topLevelBoxes(file))
        if (box.type == "moov") return static_cast<std::int64_t>(box.size);
    return 0;
}

// The ISO family has one demuxer and a muxer per brand; the major brand tells which.
OutputChoice isoOutput(const AVFormatContext& input, const std::filesystem::path& inputPath, IndexPlacement placement) {
    const AVDictionaryEntry* brandEntry = av_dict_get(input.metadata, "major_brand", nullptr, 0);
    const std::string brand = brandEntry ? brandEntry->value : "";
    const char* name = "mp4";
    if (brand == "qt  ") name = "mov";
    else if (brand.starts_with("3gp")) name = "3gp";
    else if (brand.starts_with("3g2")) name = "3g2";
    else if (brand.starts_with("M4V") || brand.starts_with("M4A")) name = "ipod";
    OutputChoice choice{muxer(name), {}};
    constexpr std::int64_t kSpareIndexBytes = 64 << 10;
    const std::int64_t room = 2 * movieBoxSize(inputPath) + kSpareIndexBytes;
    if (placement == IndexPlacement::Reserved && room < INT32_MAX) choice.options.emplace_back("moov_size", std::to_string(room));
    else choice.options.emplace_back("movflags", "+faststart");
    if (brand.size() == 4) choice.options.emplace_back("brand", brand);
    return choice;
}

// The EBML header comes first and names the DocType ("matroska" or "webm").
OutputChoice matroskaOutput(const std::filesystem::path& inputPath) {
    const bool webm = firstBytes(inputPath, 64).find("webm") != std::string::npos;
    return {muxer(webm ? "webm" : "matroska"), {}};
}

// M2TS packets carry a 4-byte time code before each 188-byte packet.
OutputChoice transportOutput(const std::filesystem::path& inputPath) {
    const std::string head = firstBytes(inputPath, 2 * 192 + 8);
    const bool m2ts = head.size() > 196 && head[4] == 0x47 && head[196] == 0x47 && head[0] != 0x47;
    OutputChoice choice{muxer("mpegts"), {}};
    if (m2ts) choice.options.emplace_back("mpegts_m2ts_mode", "1");
    return choice;
}

// A VOB is a DVD's MPEG-2 program stream; the plain MPEG-PS muxer writes the rest.
OutputChoice programStreamOutput(const std::filesystem::path& inputPath) {
    std::string extension = inputPath.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return {muxer(extension == ".vob" ? "vob" : "mpeg"), {}};
}

}  // namespace

OutputChoice ChooseOutput(const AVFormatContext& input, const std::filesystem::path& inputPath, IndexPlacement placement) {
    const std::string_view demuxer = input.iformat->name;
    if (demuxer == "mov,mp4,m4a,3gp,3g2,mj2") return isoOutput(input, inputPath, placement);
    if (demuxer == "matroska,webm") return matroskaOutput(inputPath);
    if (demuxer == "mpegts") return transportOutput(inputPath);
    if (demuxer == "mpeg") return programStreamOutput(inputPath);
    if (demuxer == "flv") return {muxer("flv"), {{"flvflags", "add_keyframe_index"}}};

    // Elsewhere a demuxer and its muxer mostly share the name; else the file name decides.
    const std::string firstName(demuxer.substr(0, demuxer.find(',')));
    if (const AVOutputFormat* same = muxer(firstName.c_str())) return {same, {}};
    return {av_guess_format(nullptr, inputPath.string().c_str(), nullptr), {}};
}

}  // namespace zmtr
