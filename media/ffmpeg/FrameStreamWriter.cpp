#include "FrameStreamWriter.h"

namespace media {

FrameStreamWriter::FrameStreamWriter(const char* path, const char* mode) : file_(common::openFile(path, mode)) {}

bool FrameStreamWriter::write(const AVFrame& picture) {
    const int chromaWidth = (picture.width + 1) / 2;
    const int chromaHeight = (picture.height + 1) / 2;
    writePlane(picture.data[0], picture.linesize[0], picture.width, picture.height);
    writePlane(picture.data[1], picture.linesize[1], chromaWidth, chromaHeight);
    writePlane(picture.data[2], picture.linesize[2], chromaWidth, chromaHeight);
    return !failed_;
}

void FrameStreamWriter::writePlane(const std::uint8_t* start, int lineSize, int rowBytes, int rows) {
    const auto rowLength = static_cast<size_t>(rowBytes);
    if (lineSize == rowBytes) {
        // Rows without gaps: the whole plane in one call.
        const size_t total = rowLength * static_cast<size_t>(rows);
        failed_ |= std::fwrite(start, 1, total, file_.get()) != total;
        return;
    }
    for (int row = 0; row < rows; ++row) {
        failed_ |= std::fwrite(start + static_cast<std::ptrdiff_t>(row) * lineSize, 1, rowLength, file_.get()) !=
                   rowLength;
    }
}

bool FrameStreamWriter::close() {
    if (!file_) return false;
    failed_ |= std::fclose(file_.release()) != 0;
    return !failed_;
}

}  // namespace media
