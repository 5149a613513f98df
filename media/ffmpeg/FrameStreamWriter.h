#pragma once
// Writes pictures as a raw YUV 4:2:0 frame stream: per picture the Y plane (H rows of W bytes),
// then the U and the V plane (each ceil(H/2) rows of ceil(W/2) bytes), no header, no gaps.
// It remembers whether any write failed, so a short stream is never taken for a good one.
#include "Ffmpeg.h"
#include "StdioFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

class FrameStreamWriter {
public:
    // Opens `path` with the C stream `mode` (e.g. "wb" or "wb+").
    FrameStreamWriter(const char* path, const char* mode);

    bool isOpen() const { return file_ != nullptr; }

    // `picture` must be AV_PIX_FMT_YUV420P. False when the bytes could not all be written.
    bool write(const AVFrame& picture);

    // Closes the file; true when it and every write before succeeded.
    bool close();

    // Gives back the disk space set aside past what was written (close() does it too).
    ~FrameStreamWriter();
    FrameStreamWriter(const FrameStreamWriter&) = delete;
    FrameStreamWriter& operator=(const FrameStreamWriter&) = delete;

private:
    void writePlane(const std::uint8_t* start, int lineSize, int rowBytes, int rows);
    // Copies `size` bytes into the staging block, handing it to the stream whenever it is full.
    void stage(const std::uint8_t* bytes, size_t size);
    void writeStaged();
    void releaseReservedSpace();

    common::FilePtr file_;
    std::vector<std::uint8_t> staging_;
    size_t stagedBytes_ = 0;
    std::uint64_t handedOver_ = 0;  // bytes given to the stream
    std::uint64_t reserved_ = 0;    // disk space set aside from the start of the file
    bool failed_ = false;
};

}  // namespace media
