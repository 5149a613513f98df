#pragma once
// An owning holder for a C stream; closes it (unchecked) when it goes out of scope.
#include <cstdio>
#include <memory>

namespace media {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

inline FilePtr openFile(const char* path, const char* mode) { return FilePtr(std::fopen(path, mode)); }

}  // namespace media
