/*
 * Scans a range of the file for two adjacent zero bytes, in windows of up to 64 KiB, and offers a
 * pair found to the caller's test. A refused pair moves the search on by one byte, so in 00 00 00
 * 01 the pair at 1 follows the one at 0.
 */
#include "StartCodes.h"

#include <algorithm>
#include <cstring>

namespace zmtr::mp4 {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kCodeBytes = 8;  // what `accepts` sees at least, where the file has them

}  // namespace

std::uint64_t findStartCode(InputFile& file, std::uint64_t from, std::uint64_t end,
                            const std::function<bool(std::span<const std::uint8_t>)>& accepts) {
    std::uint64_t position = from;
    while (position + 1 < end) {
        const auto bytes = file.view(position, static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - position)));
        if (bytes.size() < 2) break;
        std::size_t pair = bytes.size();
        for (std::size_t i = 0; i + 1 < bytes.size();) {
            // The last byte is not searched, so bytes[i + 1] stays inside the view.
            const auto* zero = static_cast<const std::uint8_t*>(std::memchr(bytes.data() + i, 0, bytes.size() - 1 - i));
            if (!zero) break;
            i = static_cast<std::size_t>(zero - bytes.data());
            if (bytes[i + 1] == 0) {
                pair = i;
                break;
            }
            ++i;
        }
        if (pair == bytes.size()) {
            // Windows overlap by one byte because a pair may straddle them: after 65536 bytes at 0
            // the next starts at 65535.
            position += bytes.size() - 1;
            continue;
        }
        const std::uint64_t at = position + pair;
        if (accepts(file.view(at, kCodeBytes))) return at;
        position = at + 1;  // the view may have moved: look again from there
    }
    return end;
}

}  // namespace zmtr::mp4
