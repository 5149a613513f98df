#pragma once
// Random-access reading of a file that may be far larger than memory: reads at an offset, and
// small views served from a window that slides forward, so a forward walk reads each byte from
// the disk once, in big sequential blocks.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace zmtr::mp4 {

class InputFile {
public:
    // Throws RepairIoError when the file cannot be opened.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t size() const { return size_; }
    // For a copy within the kernel; reading stays with this object.
    int descriptor() const { return fd_; }

    // Reads up to `count` bytes at `offset` (fewer only at the end of the file).
    // Throws RepairIoError on a read error.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* destination, std::size_t count);

    // Up to `count` bytes at `offset` (fewer only at the end of the file), valid until the next
    // call. `count` must not exceed windowCapacity.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count);

    static constexpr std::size_t windowCapacity = 1 << 20;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

}  // namespace zmtr::mp4
