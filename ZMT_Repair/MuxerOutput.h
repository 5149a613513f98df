#pragma once
#include "Ffmpeg.h"
#include "RepairTypes.h"
#include "TempOutput.h"

#include <memory>
#include <optional>
#include <string>

namespace zmtr {

// A muxer's output written through the temporary file's one descriptor: libavformat opens
// nothing by name. The MP4 muxer, when it moves its index to the front, reads back what it
// wrote; it gets a reader on that same descriptor, and nothing else can be opened. A stop ends
// the next read or write. The file is emptied first: each writer starts it from its beginning,
// unless part of it was written before by other means and is kept.
class MuxerOutput {
public:
    // Bytes [from, to) of the file.
    struct Region {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
    };
    // With `kept`, the file keeps what it has, and what the muxer writes inside `kept` (the
    // same bytes, put there before) goes nowhere. Throws RepairIoError.
    MuxerOutput(TempOutput& file, const RepairContext& context, std::optional<Region> kept = std::nullopt);
    ~MuxerOutput();
    MuxerOutput(const MuxerOutput&) = delete;
    MuxerOutput& operator=(const MuxerOutput&) = delete;

    // The name the muxer's context is made with: the output's file: form, which the muxer shows
    // in its messages and gives back when it asks to read the file again.
    const std::string& url() const { return url_; }

    // `format` (made with url()) writes here from now on; it must go before this object does.
    void attach(AVFormatContext& format);

    // Puts out what is still buffered: 0, or the first error a write met (an AVERROR).
    int finish();

    // "Cannot write OUTPUT: reason", with libavformat's words for `status`.
    [[noreturn]] void fail(int status) const;

private:
    struct Cursor;

    TempOutput& file_;
    const RepairContext& context_;
    std::string url_;
    AVIOContext* io_ = nullptr;
    std::unique_ptr<Cursor> cursor_;

    static AVIOContext* makeContext(Cursor* cursor, bool writing);
    static void freeContext(AVIOContext*& io);
    static int openForReading(AVFormatContext* format, AVIOContext** io, const char* url, int flags, AVDictionary** options);
    static int close(AVFormatContext* format, AVIOContext* io);
};

}  // namespace zmtr
