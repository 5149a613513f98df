#include "DvFrames.h"

extern "C" {
#include <libavcodec/dv_profile.h>
}

namespace zmtr::mp4 {
namespace {

constexpr std::size_t kBlockBytes = 80;
// The system is read from the header block and the video auxiliary blocks, the sixth the last.
constexpr std::size_t kHeadBytes = kBlockBytes * 6;

}  // namespace

bool DvFrames::startsFrame(std::span<const std::uint8_t> b) {
    // Section type, sequence and block numbers: header, then subcode; the header's reserved bits set.
    return b.size() >= kBlockBytes + 3 && b[0] == 0x1F && b[1] == 0x07 && b[2] == 0x00 && (b[3] & 0x3F) == 0x3F &&
           b[kBlockBytes] == 0x3F && b[kBlockBytes + 1] == 0x07 && b[kBlockBytes + 2] == 0x00;
}

std::optional<PictureHead> DvFrames::pictureAt(InputFile& file, std::uint64_t offset, std::uint64_t end) const {
    if (offset + kHeadBytes > end) return std::nullopt;
    const auto head = file.view(offset, kHeadBytes);
    if (head.size() < kHeadBytes || !startsFrame(head)) return std::nullopt;
    const AVDVProfile* system = av_dv_frame_profile(nullptr, head.data(), static_cast<unsigned>(head.size()));
    if (!system || system->width != width_ || system->height != height_) return std::nullopt;
    PictureHead picture;
    picture.key = true;
    picture.size = static_cast<std::uint64_t>(system->frame_size);
    if (picture.size > end - offset) {
        picture.size = end - offset;
        picture.cut = true;
    }
    return picture;
}

}  // namespace zmtr::mp4
