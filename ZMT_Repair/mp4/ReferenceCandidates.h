#pragma once
// Which files beside a recording without index are worth trying as its reference, nearest first.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace zmtr::mp4 {

// The files in `beside`'s folder that may be a healthy recording of the same device: regular
// files named like an MP4/MOV-family recording (a link only when it leads to a file in that same
// folder), each file once, none of `excluded` under any name; at most `most` of them. Nearest
// first: the longest start of the name shared with `beside`'s (a camera numbers its files), then
// the closest modification time, then the name.
std::vector<std::filesystem::path> ReferenceCandidates(const std::filesystem::path& beside,
                                                       const std::vector<std::filesystem::path>& excluded, std::size_t most);

}  // namespace zmtr::mp4
