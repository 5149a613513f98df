/*
 * Decodes the last group of pictures of one stream on a second thread and gives the verdict only
 * for matching packets. The constructor starts run, which opens the input itself, fills group_
 * through readGroup and sets answer_. No lock guards these two: lastDecodesCleanly joins the
 * thread before it reads them.
 */
#include "TailPreview.h"

#include "LastPictureCheck.h"
#include "ReaderIo.h"

namespace zmtr {
namespace {

// Read from this far before the end: a group of pictures of several seconds at a high rate.
constexpr std::int64_t kReadAhead = 32 << 20;

}  // namespace

TailPreview::TailPreview(const std::filesystem::path& input, int stream, const AVCodecParameters& parameters)
    : parameters_(media::CopyOf(parameters)) {
    if (!parameters_) throw RepairIoError("Out of memory");
    context_.stop = &stop_;
    // Started last, since run uses the members set above; the path is captured by copy, as the
    // caller's may be gone before the thread ends.
    thread_ = std::thread([this, input, stream] { run(input, stream); });
}

TailPreview::~TailPreview() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

// Anything that goes wrong here only loses the head start: the remux meets it itself.
void TailPreview::run(const std::filesystem::path& input, int stream) {
    try {
        std::int64_t size = 0;
        ReadAt read = ReadFileAt(input, size);
        const ReadOnlyDemuxer demuxer(std::move(read), size, context_);
        AVFormatContext* format = demuxer.format();
        if (!format || stream >= static_cast<int>(format->nb_streams)) return;
        if (format->streams[stream]->codecpar->codec_id != parameters_->codec_id) return;
        // A 100 MiB input is read from 68 MiB on; one of 32 MiB or less from its start.
        if (size > kReadAhead && av_seek_frame(format, -1, size - kReadAhead, AVSEEK_FLAG_BYTE) < 0) return;
        readGroup(*format, stream);
        if (group_.empty() || stop_.load()) return;
        const bool clean = LastPictureDecodesCleanly(*parameters_, group_, 0, &stop_);
        // A stop may have cut the decoding short, so its result is dropped.
        if (!stop_.load()) answer_ = clean;
    } catch (...) {
        answer_.reset();
    }
}

void TailPreview::readGroup(AVFormatContext& format, int stream) {
    const media::PacketPtr packet(av_packet_alloc());
    if (!packet) return;
    std::size_t bytes = 0;
    while (!stop_.load() && av_read_frame(&format, packet.get()) >= 0) {
        if (packet->stream_index == stream && packet->size > 0) {
            if (packet->flags & AV_PKT_FLAG_KEY) {
                group_.clear();
                bytes = 0;
            }
            if (!group_.empty() || (packet->flags & AV_PKT_FLAG_KEY)) {
                bytes += static_cast<std::size_t>(packet->size);
                media::PacketPtr kept(av_packet_alloc());
                // An empty group makes run leave answer_ unset, so the caller gets nothing rather
                // than a verdict on part of a group.
                if (!kept || bytes > kMostGroupBytesKept) {
                    group_.clear();
                    return;
                }
                av_packet_move_ref(kept.get(), packet.get());
                group_.push_back(std::move(kept));
            }
        }
        av_packet_unref(packet.get());
    }
}

std::optional<bool> TailPreview::lastDecodesCleanly(const std::vector<media::PacketPtr>& pictures, std::size_t from) {
    if (thread_.joinable()) thread_.join();
    // With 52 pictures and from at 40, the preview must hold exactly 12.
    if (!answer_ || pictures.size() - from != group_.size()) return std::nullopt;
    for (std::size_t i = 0; i < group_.size(); ++i)
        if (!SameForADecoder(*pictures[from + i], *group_[i])) return std::nullopt;
    return answer_;
}

}  // namespace zmtr
