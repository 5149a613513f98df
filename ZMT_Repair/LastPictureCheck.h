#pragma once
#include "FfmpegHandles.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace zmtr {

// A group of pictures longer than this is not kept for the check: its last picture is then
// taken as whole, as everywhere else.
constexpr std::size_t kMostGroupBytesKept = 64u << 20;

// Whether the last of `pictures` decodes without an error when decoding starts at
// pictures[from], a key picture (one stream's packets, in decoding order). A set `stop` ends the
// decoding early; the answer is then of no use. Throws RepairIoError when out of memory.
bool LastPictureDecodesCleanly(const AVCodecParameters& parameters, const std::vector<media::PacketPtr>& pictures,
                               std::size_t from, const std::atomic<bool>* stop = nullptr);

// Whether two packets give a decoder the same: the same bytes, flags and side data.
bool SameForADecoder(const AVPacket& a, const AVPacket& b);

}  // namespace zmtr
