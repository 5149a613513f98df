/*
 * Connects libavformat's read, write and seek callbacks to one TempOutput. Each AVIOContext has a
 * Cursor with its own position, so a muxer can read its output back while its writing position
 * stays put. attach hands the writing context and the open and close hooks to the muxer;
 * openForReading and close then make and free reading contexts in pairs. Callers end with finish,
 * because buffered bytes reach the file only by a flush.
 */
#include "MuxerOutput.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zmtr {

// Where one context stands in the file; the writer's and a reader's move apart.
struct MuxerOutput::Cursor {
    TempOutput& file;
    const RepairContext& context;
    std::optional<Region> kept;
    std::int64_t position = 0;

    // The part of [at, at + size) before `kept` and the part after it.
    int writeOutsideKept(std::uint64_t at, const std::uint8_t* bytes, std::uint64_t size) {
        const std::uint64_t end = at + size;
        const Region skip = kept.value_or(Region{end, end});
        // With [100, 200) kept, 200 bytes written at 50 become 50 bytes at 50 and 50 bytes at 200,
        // the latter taken from offset 150 of the buffer. Without a kept region both bounds equal
        // the end, which leaves one plain write. The clamps also cover a region that lies wholly
        // before or after the write.
        const std::uint64_t before = std::clamp(skip.from, at, end), after = std::clamp(skip.to, before, end);
        if (before > at) {
            if (const int error = file.writeAt(at, bytes, static_cast<std::size_t>(before - at))) return error;
        }
        if (end > after) return file.writeAt(after, bytes + (after - at), static_cast<std::size_t>(end - after));
        return 0;
    }

    static int write(void* opaque, std::uint8_t* bytes, int size) {
        auto& self = *static_cast<Cursor*>(opaque);
        if (self.context.stopRequested()) return AVERROR_EXIT;
        const auto at = static_cast<std::uint64_t>(self.position);
        if (const int error = self.writeOutsideKept(at, bytes, static_cast<std::uint64_t>(size))) return AVERROR(error);
        // Moves over the whole block, skipped bytes included: to the muxer the write was complete.
        self.position += size;
        return size;
    }

    static int read(void* opaque, std::uint8_t* bytes, int size) {
        auto& self = *static_cast<Cursor*>(opaque);
        if (self.context.stopRequested()) return AVERROR_EXIT;
        const std::int64_t got = self.file.readAt(static_cast<std::uint64_t>(self.position), bytes, static_cast<std::size_t>(size));
        if (got < 0) return AVERROR(static_cast<int>(-got));
        // libavformat expects AVERROR_EOF at the end of the data, not a count of zero.
        if (got == 0) return AVERROR_EOF;
        self.position += got;
        return static_cast<int>(got);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& self = *static_cast<Cursor*>(opaque);
        // A question about the size, which must not move the position.
        if (whence & AVSEEK_SIZE) return self.file.size();
        std::int64_t target = offset;
        // AVSEEK_FORCE is only a flag added to the origin, so it is masked out before the choice.
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target += self.position; break;
        case SEEK_END: {
            const std::int64_t size = self.file.size();
            if (size < 0) return size;
            target += size;
            break;
        }
        default: return AVERROR(EINVAL);
        }
        if (target < 0) return AVERROR(EINVAL);
        self.position = target;
        return target;
    }
};

namespace {
constexpr int kBufferBytes = 256 << 10;
}  // namespace

MuxerOutput::MuxerOutput(TempOutput& file, const RepairContext& context, std::optional<Region> kept)
    : file_(file), context_(context), url_("file:" + file.output().string()) {
    // Emptying the file would also wipe the kept region.
    if (!kept) file_.empty();
    cursor_.reset(new Cursor{file_, context_, kept});
    io_ = makeContext(cursor_.get(), true);
    // The destructor does not run after this throw; the cursor is still freed, as a member already
    // built.
    if (!io_) throw RepairIoError("Out of memory");
}

// Does not flush: what finish() has not put out is dropped.
MuxerOutput::~MuxerOutput() { freeContext(io_); }

AVIOContext* MuxerOutput::makeContext(Cursor* cursor, bool writing) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer) return nullptr;
    // The context borrows the cursor and does not own it, so on failure the caller still has to
    // free it.
    AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, writing ? 1 : 0, cursor, writing ? nullptr : &Cursor::read,
                                         writing ? &Cursor::write : nullptr, &Cursor::seek);
    if (!io) av_free(buffer);
    return io;
}

// The context may have replaced its buffer by a larger one: that one is freed.
void MuxerOutput::freeContext(AVIOContext*& io) {
    if (!io) return;
    // avio_context_free does not free the buffer, so it goes first. It does set the pointer to
    // null, which makes a second call harmless.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void MuxerOutput::attach(AVFormatContext& format) {
    format.pb = io_;
    format.opaque = this;
    format.io_open = &MuxerOutput::openForReading;
    format.io_close2 = &MuxerOutput::close;
}

// Only the output itself, for reading: what the muxer wrote, read back through the descriptor.
int MuxerOutput::openForReading(AVFormatContext* format, AVIOContext** io, const char* url, int flags, AVDictionary**) {
    auto* self = static_cast<MuxerOutput*>(format->opaque);
    // The muxer must ask with exactly the string url() gave it; another name, or any wish to
    // write, is refused.
    if (!self || (flags & AVIO_FLAG_WRITE) || self->url_ != url) return AVERROR(EPERM);
    auto* cursor = new (std::nothrow) Cursor{self->file_, self->context_, std::nullopt};
    if (!cursor) return AVERROR(ENOMEM);
    *io = makeContext(cursor, false);
    if (!*io) {
        delete cursor;
        return AVERROR(ENOMEM);
    }
    return 0;
}

int MuxerOutput::close(AVFormatContext*, AVIOContext* io) {
    // Meant for contexts from openForReading, whose cursor nothing else owns; the writing
    // context's cursor belongs to cursor_.
    delete static_cast<Cursor*>(io->opaque);
    freeContext(io);
    return 0;
}

int MuxerOutput::finish() {
    avio_flush(io_);
    // avio_flush returns nothing; an error from this or an earlier write stays in the context.
    return io_->error;
}

void MuxerOutput::fail(int status) const {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // For a code it does not know, av_strerror still fills in a general text, so the message has a
    // reason.
    av_strerror(status, text, sizeof text);
    file_.fail(text);
}

}  // namespace zmtr
