#pragma once
// Random-access reading of a file that may be far larger than memory: reads at an offset, and
// small views served from two windows that slide forward. A walk through every byte reads them in
// ever larger blocks; one that jumps ahead (from picture to picture, looking at their first
// bytes) copies little more than it looks at, while the disk is asked for the blocks ahead of it.
// The second window serves a walk that looks ahead and comes back (to the sound before a picture).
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

    // Asks the disk to read these bytes ahead of their use (only advice: where the system cannot
    // take it they are read when they are read), so a file not yet in memory comes in big blocks.
    void readAhead(std::uint64_t offset, std::uint64_t length);

    // Reads up to `count` bytes at `offset` (fewer only at the end of the file); unlike views,
    // from several threads at once. Throws RepairIoError on a read error.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* destination, std::size_t count);

    // Up to `count` bytes at `offset` (fewer only at the end of the file), valid until the next
    // call. `count` must not exceed windowCapacity.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count);

    static constexpr std::size_t windowCapacity = 1 << 20;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    struct Window {
        std::vector<std::uint8_t> bytes;
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::size_t readSize = 0;  // what it reads next time it slides
    };
    Window windows_[2];
    std::size_t lastUsed_ = 0;
    std::uint64_t askedUpTo_ = 0;  // the disk has been asked for the bytes before this
};

}  // namespace zmtr::mp4
