#pragma once
// The one owning holder for a C stream in the project; closes it (unchecked) when it goes out of
// scope. The closer is a type of its own: the address of std::fclose is not one C++ promises.
#include <cstdio>
#include <memory>

namespace common {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

inline FilePtr openFile(const char* path, const char* mode) { return FilePtr(std::fopen(path, mode)); }

}  // namespace common
