#include "FrameStreamWriter.h"

#include "FileSpace.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {

// The planes reach the stream through a block small enough to stay in the core's cache: the
// kernel copies such a block into the file several times faster than a plane that another
// thread wrote (here 2-3 GB/s against 0.5-1.5 GB/s, 1080p and 2160p pictures). Half of the
// core's 1 MiB cache did best; 64 KiB and 4 MiB took a third longer and more.
constexpr size_t kStagingBytes = 512 * 1024;
// Disk space is set aside this far ahead of the writes (see FileSpace.h); what is left over at the
// end is given back.
constexpr std::uint64_t kReservedAhead = 128 * 1024 * 1024;

}  // namespace

FrameStreamWriter::FrameStreamWriter(const char* path, const char* mode)
    : file_(common::openFile(path, mode)), staging_(kStagingBytes) {}

bool FrameStreamWriter::write(const AVFrame& picture) {
    const int chromaWidth = (picture.width + 1) / 2;
    const int chromaHeight = (picture.height + 1) / 2;
    writePlane(picture.data[0], picture.linesize[0], picture.width, picture.height);
    writePlane(picture.data[1], picture.linesize[1], chromaWidth, chromaHeight);
    writePlane(picture.data[2], picture.linesize[2], chromaWidth, chromaHeight);
    writeStaged();
    return !failed_;
}

void FrameStreamWriter::writePlane(const std::uint8_t* start, int lineSize, int rowBytes, int rows) {
    const auto rowLength = static_cast<size_t>(rowBytes);
    if (lineSize == rowBytes) {
        // Rows without gaps: the whole plane is one run of bytes.
        stage(start, rowLength * static_cast<size_t>(rows));
        return;
    }
    for (int row = 0; row < rows; ++row) stage(start + static_cast<std::ptrdiff_t>(row) * lineSize, rowLength);
}

void FrameStreamWriter::stage(const std::uint8_t* bytes, size_t size) {
    while (size > 0) {
        const size_t taken = std::min(size, staging_.size() - stagedBytes_);
        std::memcpy(staging_.data() + stagedBytes_, bytes, taken);
        stagedBytes_ += taken;
        bytes += taken;
        size -= taken;
        if (stagedBytes_ == staging_.size()) writeStaged();
    }
}

void FrameStreamWriter::writeStaged() {
    if (handedOver_ + stagedBytes_ > reserved_) {
        common::reserveSpace(fileno(file_.get()), reserved_, kReservedAhead);
        reserved_ += kReservedAhead;
    }
    failed_ |= std::fwrite(staging_.data(), 1, stagedBytes_, file_.get()) != stagedBytes_;
    handedOver_ += stagedBytes_;
    stagedBytes_ = 0;
}

void FrameStreamWriter::releaseReservedSpace() {
    if (reserved_ == 0) return;
    // The stream's own buffer first, so that the file has its whole length.
    failed_ |= std::fflush(file_.get()) != 0;
    common::releaseSpaceBeyondEnd(fileno(file_.get()));
    reserved_ = 0;
}

bool FrameStreamWriter::close() {
    if (!file_) return false;
    releaseReservedSpace();
    failed_ |= std::fclose(file_.release()) != 0;
    return !failed_;
}

FrameStreamWriter::~FrameStreamWriter() {
    if (file_) releaseReservedSpace();
}

}  // namespace media
