#pragma once
// Random-access reading of a file that may be far larger than memory: reads at an offset, and
// small views served from a read-ahead window, so a forward walk touches the disk in big blocks.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

namespace zmtr::mp4 {

class InputFile {
public:
    // Throws RepairIoError when the file cannot be opened.
    explicit InputFile(const std::filesystem::path& path);

    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes at `offset` (fewer only at the end of the file).
    // Throws RepairIoError on a read error.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* destination, std::size_t count);

    // Up to `count` bytes at `offset` (fewer only at the end of the file), valid until the next
    // call. `count` must not exceed windowCapacity.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count);

    static constexpr std::size_t windowCapacity = 1 << 20;

private:
    std::ifstream stream_;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

}  // namespace zmtr::mp4
