#pragma once
// Whether two paths name one file, also through links and other spellings: the same device and
// file number. A path that leads nowhere is no file at all, so never the same as another.
#include <filesystem>
#include <system_error>

namespace common {

inline bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    std::error_code error;
    return std::filesystem::equivalent(first, second, error) && !error;
}

}  // namespace common
