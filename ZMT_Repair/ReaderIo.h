#pragma once
#include "FfmpegHandles.h"
#include "RepairTypes.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace zmtr {

// Bytes at an offset: the count read (0 at the end), or minus the system's error number.
using ReadAt = std::function<std::int64_t(std::uint64_t offset, void* bytes, std::size_t size)>;

// A demuxer over `read` alone: libavformat reads the file through it and can open nothing else
// (a playlist in the file cannot make it read another). `size` is the file's size. A stop asked
// for through `context` ends the reading. Nothing when libavformat does not recognise the data.
class ReadOnlyDemuxer {
public:
    ReadOnlyDemuxer(ReadAt read, std::int64_t size, const RepairContext& context);
    ReadOnlyDemuxer(const ReadOnlyDemuxer&) = delete;
    ReadOnlyDemuxer& operator=(const ReadOnlyDemuxer&) = delete;

    // The opened demuxer with its streams found, or null.
    AVFormatContext* format() const { return format_.get(); }
    std::int64_t size() const { return size_; }

private:
    static int readPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    ReadAt read_;
    std::int64_t size_;
    std::int64_t position_ = 0;
    const RepairContext& context_;
    media::IoContextPtr io_;
    media::FormatContextPtr format_;  // closed before io_, which it reads through
};

// Reads `file` by offset; throws RepairIoError when it cannot be opened.
ReadAt ReadFileAt(const std::filesystem::path& file, std::int64_t& size);

}  // namespace zmtr
