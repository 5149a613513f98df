#include "InputFile.h"

#include "RepairTypes.h"

#include <algorithm>

namespace zmtr::mp4 {

InputFile::InputFile(const std::filesystem::path& path) : stream_(path, std::ios::binary) {
    std::error_code error;
    const auto length = std::filesystem::file_size(path, error);
    if (!stream_ || error) throw RepairIoError("Cannot read " + path.string() + ".");
    size_ = length;
}

std::size_t InputFile::readAt(std::uint64_t offset, std::uint8_t* destination, std::size_t count) {
    if (offset >= size_) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset));
    stream_.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(stream_.gcount()) != count) throw RepairIoError("Read error in the input file.");
    return count;
}

std::span<const std::uint8_t> InputFile::view(std::uint64_t offset, std::size_t count) {
    if (offset >= size_) return {};
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    const bool inside = offset >= windowStart_ && offset + count <= windowStart_ + windowLength_;
    if (!inside) {
        window_.resize(windowCapacity);
        windowStart_ = offset;
        windowLength_ = readAt(offset, window_.data(), windowCapacity);
    }
    return {window_.data() + (offset - windowStart_), count};
}

}  // namespace zmtr::mp4
