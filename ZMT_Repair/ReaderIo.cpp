/*
 * Lets libavformat demux through a caller's read function instead of a file name. The constructor
 * wires readPacket and seek to this object, then opens the input and probes its streams; the two
 * callbacks share position_, which seek sets and readPacket advances. ReadFileAt supplies such a
 * read function for a file on disk.
 */
#include "ReaderIo.h"

#include <cerrno>
#include <fstream>
#include <memory>

namespace zmtr {
namespace {

constexpr int kBufferSize = 64 * 1024;

int refuseToOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

int stopAsked(void* context) { return static_cast<const RepairContext*>(context)->stopRequested() ? 1 : 0; }

}  // namespace

ReadOnlyDemuxer::ReadOnlyDemuxer(ReadAt read, std::int64_t size, const RepairContext& context)
    : read_(std::move(read)), size_(size), context_(context) {
    io_ = media::MakeReadingIo(this, &ReadOnlyDemuxer::readPacket, &ReadOnlyDemuxer::seek, kBufferSize);
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) throw std::bad_alloc();
    opened->pb = io_.get();
    opened->io_open = refuseToOpen;
    // libavformat polls this during blocking work and keeps a pointer to the context, which must
    // therefore outlive the demuxer.
    opened->interrupt_callback = {stopAsked, const_cast<RepairContext*>(&context_)};
    if (avformat_open_input(&opened, "", nullptr, nullptr) < 0) {  // frees `opened` on failure
        // A stop also makes the open fail; throwing here keeps it from passing for unrecognised
        // data.
        context_.throwIfStopped();
        return;
    }
    media::FormatContextPtr format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        context_.throwIfStopped();
        return;
    }
    // Set only once the streams are found, so format() stays null after either early return.
    format_ = std::move(format);
}

int ReadOnlyDemuxer::readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<ReadOnlyDemuxer*>(opaque);
    const std::int64_t got = self->read_(static_cast<std::uint64_t>(self->position_), buffer, static_cast<std::size_t>(size));
    if (got < 0) return AVERROR(static_cast<int>(-got));
    // A read of 0 bytes must become AVERROR_EOF, as libavformat does not take 0 for the end.
    if (got == 0) return AVERROR_EOF;
    self->position_ += got;
    return static_cast<int>(got);
}

std::int64_t ReadOnlyDemuxer::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<ReadOnlyDemuxer*>(opaque);
    // A size query, which must leave position_ alone.
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return self->size_;
    const int from = whence & ~AVSEEK_FORCE;
    const std::int64_t target = from == SEEK_SET ? offset : from == SEEK_CUR ? self->position_ + offset
                                                        : from == SEEK_END   ? self->size_ + offset
                                                                             : -1;
    if (target < 0) return AVERROR(EINVAL);
    // A target past the end is accepted; the next read there reports the end.
    self->position_ = target;
    return target;
}

ReadAt ReadFileAt(const std::filesystem::path& file, std::int64_t& size) {
    // Shared because std::function needs a copyable callable and a stream is not; copies of the
    // result share one stream and its position.
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    std::error_code error;
    size = static_cast<std::int64_t>(std::filesystem::file_size(file, error));
    if (!*stream || error) throw RepairIoError("Cannot read " + file.string() + ".");
    return [stream](std::uint64_t offset, void* bytes, std::size_t count) -> std::int64_t {
        // A read that met the end leaves eofbit and failbit set, and with failbit set the next
        // seek would fail.
        stream->clear();
        stream->seekg(static_cast<std::streamoff>(offset));
        stream->read(static_cast<char*>(bytes), static_cast<std::streamsize>(count));
        if (stream->bad()) return -EIO;
        return stream->gcount();
    };
}

}  // namespace zmtr
