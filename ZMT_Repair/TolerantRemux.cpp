#include "TolerantRemux.h"

#include "ContainerChecks.h"
#include "FfmpegHandles.h"
#include "LogWatch.h"
#include "MuxerOutput.h"
#include "OutputFormat.h"
#include "PacketCheck.h"
#include "StampRebase.h"
#include "StreamTail.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace zmtr {
namespace {

namespace finding = repairprotocol::finding;

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};  // AV_TIME_BASE_Q is a C compound literal

std::string errorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The interrupt callback libavformat calls around every read and write: it learns of a stop
// there even while one call reads for long, and repeats the progress so it keeps flowing.
struct Interrupt {
    const RepairContext* context;
    double percent = 0;
    static int check(void* opaque) {
        auto* self = static_cast<Interrupt*>(opaque);
        self->context->progress(self->percent);
        return self->context->stopRequested() ? 1 : 0;
    }
};

// Paths go to libavformat as file: URLs, so a name with a colon is never taken for another protocol.
std::string fileUrl(const std::filesystem::path& path) { return "file:" + path.string(); }

// The input itself is the only thing the demuxer may open: a playlist or a concatenation list
// inside a hostile file must not make it read other files or addresses into the output.
int openOnlyTheInput(AVFormatContext* format, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
    const auto* allowed = static_cast<const std::string*>(format->opaque);
    if (!allowed || *allowed != url || (flags & AVIO_FLAG_WRITE)) return AVERROR(EPERM);
    return avio_open2(pb, url, flags, &format->interrupt_callback, options);
}

// The context's output belongs to the MuxerOutput it writes through.
using media::OutputContextPtr;

struct StreamState {
    PacketCheck check;
    std::optional<StreamTail> tail;  // where a parser cut the packets: the last ones kept back until the end
    std::unique_ptr<TailPreview> preview;  // of the pictures at the end of the file, for the tail's check
    bool pictures = false;  // a video stream (not a cover picture): its packets count as pictures
    int outIndex = -1;
    bool seenKey = false;
    std::int64_t lastDts = AV_NOPTS_VALUE;  // in the output's time base
    std::int64_t firstPts = AV_NOPTS_VALUE, endPts = AV_NOPTS_VALUE;
    std::int64_t seen = 0, kept = 0, damaged = 0, reordered = 0, rejected = 0, cutShort = 0;
};

// The tag survives when the muxer knows it for the same codec, as ffmpeg's stream copy does.
unsigned keptCodecTag(const AVOutputFormat& muxer, const AVCodecParameters& parameters) {
    if (!muxer.codec_tag) return parameters.codec_tag;
    if (av_codec_get_id(muxer.codec_tag, parameters.codec_tag) == parameters.codec_id) return parameters.codec_tag;
    unsigned known = 0;
    return av_codec_get_tag2(muxer.codec_tag, parameters.codec_id, &known) ? 0 : parameters.codec_tag;
}

// avformat_free_context frees these with the output.
void copyChapters(const AVFormatContext& from, AVFormatContext& to) {
    if (from.nb_chapters == 0) return;
    to.chapters = static_cast<AVChapter**>(av_calloc(from.nb_chapters, sizeof(AVChapter*)));
    if (!to.chapters) throw RepairIoError("Out of memory");
    for (unsigned c = 0; c < from.nb_chapters; ++c) {
        auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!chapter) throw RepairIoError("Out of memory");
        const AVChapter& source = *from.chapters[c];
        chapter->id = source.id;
        chapter->time_base = source.time_base;
        chapter->start = source.start;
        chapter->end = source.end;
        av_dict_copy(&chapter->metadata, source.metadata, 0);
        to.chapters[to.nb_chapters++] = chapter;
    }
}

// The room left for the MP4 index at the front was too small; the pass is made again with the
// index moved there after writing.
struct ReservedIndexTooSmall {};

class Remuxer {
public:
    // Without an output the pass only judges: it writes nothing and stops at the first damage.
    // A judging pass given `remuxOnEarlyDamage` writes the remux there when the damage shows
    // before the first packet.
    Remuxer(const std::filesystem::path& input, TempOutput* output, const RepairContext& context, IndexPlacement placement,
            TempOutput* remuxOnEarlyDamage = nullptr)
        : inputPath_(input), output_(output), remuxOnEarlyDamage_(remuxOnEarlyDamage), context_(context), placement_(placement),
          interrupt_{&context} {}

    RemuxResult run(const std::function<void()>& beforePackets = {});

private:
    const std::filesystem::path& inputPath_;
    TempOutput* output_;
    TempOutput* remuxOnEarlyDamage_;
    const RepairContext& context_;
    IndexPlacement placement_;
    bool reservedIndex_ = false;
    Interrupt interrupt_;
    std::string inputUrl_ = fileUrl(inputPath_);
    std::int64_t fileSize_ = 0;
    media::FormatContextPtr in_;
    std::optional<MuxerOutput> written_;  // before out_, which writes through it
    OutputContextPtr out_;
    std::vector<StreamState> streams_;
    StampRebase timeLine_;
    PacketTally tally_;  // of the packets the muxer took
    media::PacketPtr writing_{av_packet_alloc()};  // the packet being written, kept for the tally
    RemuxResult result_;
    int readErrors_ = 0;
    bool parserCutsPackets_ = false;
    bool judgedEarly_ = false;  // the judging stopped at damage, before the end

    bool openInput();
    void startPreviews();
    void openOutput(LogWatch& log);
    void copyPackets(const LogWatch& log);
    void handle(AVPacket& packet);
    void emit(media::PacketPtr packet);
    void settle(AVPacket& packet);
    void finishStreams(LogWatch& log);
    void makeMonotonic(StreamState& stream, AVPacket& packet);
    void write(StreamState& stream, AVPacket& packet);
    void finishOutput();
    void track(StreamState& stream, std::int64_t pts, std::int64_t duration);
    bool damageSeen(const LogWatch& log) const;
    void summarise(const LogWatch& log);
    void reportProgress(double percent);
};

RemuxResult Remuxer::run(const std::function<void()>& beforePackets) {
    LogWatch log;
    std::error_code sizeError;
    fileSize_ = static_cast<std::int64_t>(std::filesystem::file_size(inputPath_, sizeError));
    if (sizeError) throw RepairIoError(inputPath_.string() + ": " + sizeError.message());
    if (!openInput()) return std::move(result_);
    result_.opened = true;
    result_.report.findings = ContainerFindings(*in_, inputPath_, fileSize_);
    // Nothing has been read past the probing yet: the remux goes on from this very opening,
    // as it would from a fresh one.
    if (!output_ && remuxOnEarlyDamage_ && (!result_.report.findings.empty() || damageSeen(log))) output_ = remuxOnEarlyDamage_;
    result_.remuxed = output_ != nullptr;
    if (output_) {
        startPreviews();
        openOutput(log);
    } else {
        if (!result_.report.findings.empty()) return std::move(result_);
        const OutputChoice choice = ChooseOutput(*in_, inputPath_, placement_);
        if (choice.format) result_.report.container = choice.format->name;
        startPreviews();
        if (beforePackets) beforePackets();
    }
    copyPackets(log);
    finishStreams(log);
    finishOutput();
    summarise(log);
    return std::move(result_);
}

// What makes a finding: the judging pass need read no further.
bool Remuxer::damageSeen(const LogWatch& log) const {
    if (readErrors_ > 0 || log.complaints() > 0) return true;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        const StreamState& stream = streams_[i];
        if (stream.damaged > 0 || stream.reordered > 0 || stream.rejected > 0 || timeLine_.jumps(i) > 0) return true;
    }
    return false;
}

bool Remuxer::openInput() {
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) throw RepairIoError("Out of memory");
    opened->interrupt_callback = {&Interrupt::check, &interrupt_};
    opened->opaque = &inputUrl_;
    opened->io_open = openOnlyTheInput;
    // Corrupt demuxer packets go before a parser joins them with whole data: a picture
    // stays whole when only a packet beside it was damaged. They are still logged, which
    // tells the file is damaged.
    opened->flags |= AVFMT_FLAG_GENPTS | AVFMT_FLAG_DISCARD_CORRUPT;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "err_detect", "ignore_err", 0);
    // avformat_open_input frees the context itself when it fails.
    const int status = avformat_open_input(&opened, inputUrl_.c_str(), nullptr, &options);
    av_dict_free(&options);
    context_.throwIfStopped();
    if (status < 0) {
        if (status == AVERROR(ENOENT) || status == AVERROR(EACCES) || status == AVERROR(EISDIR))
            throw RepairIoError(inputPath_.string() + ": " + errorText(status));
        result_.openProblem = errorText(status);
        return false;
    }
    in_.reset(opened);
    const int infoStatus = avformat_find_stream_info(in_.get(), nullptr);
    context_.throwIfStopped();
    if (in_->nb_streams == 0) {
        result_.openProblem = infoStatus < 0 ? errorText(infoStatus) : "no streams";
        return false;
    }
    // Program and transport streams store no packet sizes: a parser finds where each picture
    // and sound frame ends, and takes the end of the file for the end of the last one.
    const std::string_view demuxer = in_->iformat->name;
    parserCutsPackets_ = demuxer == "mpegts" || demuxer == "mpeg";
    for (unsigned i = 0; i < in_->nb_streams; ++i) {
        const AVStream& stream = *in_->streams[i];
        StreamState state{PacketCheck(*stream.codecpar), std::nullopt, nullptr};
        if (parserCutsPackets_) state.tail.emplace(*stream.codecpar);
        state.pictures = stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
        timeLine_.addStream(stream.time_base, state.pictures || stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO,
                            stream.codecpar->video_delay);
        streams_.push_back(std::move(state));
        const char* type = av_get_media_type_string(stream.codecpar->codec_type);
        result_.report.streams.push_back({type ? type : "data", avcodec_get_name(stream.codecpar->codec_id)});
    }
    return true;
}

// Only once the packets are to be read: a judging that ends before them needs no preview.
void Remuxer::startPreviews() {
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        StreamState& state = streams_[i];
        if (state.tail && in_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            state.preview = std::make_unique<TailPreview>(inputPath_, static_cast<int>(i), state.tail->parameters());
    }
}

void Remuxer::openOutput(LogWatch& log) {
    const OutputChoice choice = ChooseOutput(*in_, inputPath_, placement_);
    if (!choice.format) {
        result_.muxerProblem = "libavformat cannot write this kind of file";
        return;
    }
    result_.report.container = choice.format->name;
    AVFormatContext* made = nullptr;
    written_.emplace(*output_, context_);
    if (avformat_alloc_output_context2(&made, choice.format, nullptr, written_->url().c_str()) < 0 || !made)
        throw RepairIoError("Out of memory");
    OutputContextPtr out(made);
    // Left to itself the muxer empties its buffer after every packet into an output of our own:
    // one write per packet, a few hundred bytes for sound. Blocks go out as the buffer fills.
    out->flush_packets = 0;
    log.ignore(made);
    for (unsigned i = 0; i < in_->nb_streams; ++i) {
        const AVStream& from = *in_->streams[i];
        AVStream* to = avformat_new_stream(out.get(), nullptr);
        if (!to || avcodec_parameters_copy(to->codecpar, from.codecpar) < 0) throw RepairIoError("Out of memory");
        to->codecpar->codec_tag = keptCodecTag(*choice.format, *from.codecpar);
        to->time_base = from.time_base;
        to->disposition = from.disposition;
        to->avg_frame_rate = from.avg_frame_rate;
        to->r_frame_rate = from.r_frame_rate;
        to->sample_aspect_ratio = from.sample_aspect_ratio;
        av_dict_copy(&to->metadata, from.metadata, 0);
        streams_[i].outIndex = to->index;
    }
    av_dict_copy(&out->metadata, in_->metadata, 0);
    copyChapters(*in_, *out);
    written_->attach(*out);

    AVDictionary* options = nullptr;
    for (const auto& [key, value] : choice.options) {
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
        reservedIndex_ = reservedIndex_ || key == "moov_size";
    }
    const int headerStatus = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    context_.throwIfStopped();
    if (headerStatus < 0) {
        if (out->pb->error < 0) written_->fail(out->pb->error);
        result_.muxerProblem = "the " + std::string(choice.format->name) + " writer refused the streams (" + errorText(headerStatus) + ")";
        return;
    }
    out_ = std::move(out);
}

void Remuxer::reportProgress(double percent) {
    interrupt_.percent = std::max(interrupt_.percent, percent);
    context_.progress(interrupt_.percent);
}

// Reading goes on past errors as long as the demuxer moves forward: libavformat resynchronises
// on the next packet, cluster or pack by itself, and what lies beyond a bad range is worth as
// much as what lies before it.
void Remuxer::copyPackets(const LogWatch& log) {
    constexpr int kStuckLimit = 64;  // errors in a row without moving forward: the rest is unreadable
    constexpr std::int64_t kLongestPes = 6 + 0xffff;  // a PES packet's header and its 16-bit length
    const media::PacketPtr packet(av_packet_alloc());
    if (!packet) throw RepairIoError("Out of memory");
    std::int64_t stuckAt = -1;
    int stuck = 0;
    for (;;) {
        context_.throwIfStopped();
        if (!output_ && damageSeen(log)) {
            judgedEarly_ = true;
            break;
        }
        // The PES a cut ends in is flagged corrupt, whole pictures in it too: near the end the
        // parser gets it, and the tail tells what of it is whole.
        if (parserCutsPackets_ && in_->pb && fileSize_ - avio_tell(in_->pb) <= kLongestPes) in_->flags &= ~AVFMT_FLAG_DISCARD_CORRUPT;
        const int status = av_read_frame(in_.get(), packet.get());
        context_.throwIfStopped();
        if (status == AVERROR_EOF) break;
        if (status < 0) {
            ++readErrors_;
            const std::int64_t at = avio_tell(in_->pb);
            if (at == stuckAt && ++stuck >= kStuckLimit) break;
            if (at != stuckAt) stuck = 0;
            stuckAt = at;
            if (in_->pb && in_->pb->eof_reached) break;
            continue;
        }
        handle(*packet);
        av_packet_unref(packet.get());
        if (fileSize_ > 0 && in_->pb) reportProgress(90.0 * static_cast<double>(avio_tell(in_->pb)) / static_cast<double>(fileSize_));
    }
}

void Remuxer::handle(AVPacket& packet) {
    if (packet.stream_index < 0 || static_cast<unsigned>(packet.stream_index) >= streams_.size()) return;
    StreamState& stream = streams_[static_cast<std::size_t>(packet.stream_index)];
    ++stream.seen;
    // A cut flags what its last PES held: the tail tells which of that is whole.
    const bool flagged = stream.tail && (packet.flags & AV_PKT_FLAG_CORRUPT) && stream.check.wholeApartFromFlags(packet);
    if (!flagged && !stream.check.whole(packet)) {
        ++stream.damaged;
        return;
    }
    // As ffmpeg's stream copy: a picture before the first key picture cannot be decoded.
    if (stream.pictures && !stream.seenKey && !(packet.flags & AV_PKT_FLAG_KEY)) return;
    stream.seenKey = true;
    media::PacketPtr owned(av_packet_alloc());
    if (!owned) throw RepairIoError("Out of memory");
    av_packet_move_ref(owned.get(), &packet);
    if (!stream.tail) {
        emit(std::move(owned));
        return;
    }
    StreamTail::Passed passed = stream.tail->pass(std::move(owned), flagged);
    stream.damaged += passed.damaged;
    for (media::PacketPtr& earlier : passed.released) emit(std::move(earlier));
}

// At the end of the input: the packets kept back to see whether they were whole or where a
// jump in their time stamps led.
void Remuxer::finishStreams(LogWatch& log) {
    const LogWatch::Pause quiet(log);
    for (StreamState& stream : streams_) {
        // Not waited for where the judging stopped short of the end it previews.
        if (judgedEarly_) stream.preview.reset();
        if (!stream.tail) continue;
        StreamTail::Ending ending = stream.tail->finish(stream.preview.get());
        stream.preview.reset();
        for (media::PacketPtr& kept : ending.released) emit(std::move(kept));
        if (ending.lastLeftOut) ++stream.cutShort;
        stream.tail.reset();
    }
    for (const media::PacketPtr& packet : timeLine_.flush()) settle(*packet);
}

// Packets go on in the order they came, once their time stamps are settled.
void Remuxer::emit(media::PacketPtr packet) {
    for (const media::PacketPtr& settled : timeLine_.place(std::move(packet))) settle(*settled);
}

void Remuxer::settle(AVPacket& packet) {
    StreamState& stream = streams_[static_cast<std::size_t>(packet.stream_index)];
    if (!output_) {
        makeMonotonic(stream, packet);
        ++stream.kept;
        track(stream, packet.pts, packet.duration);
        return;
    }
    if (!out_) {
        ++stream.kept;
        return;
    }
    const AVStream& from = *in_->streams[packet.stream_index];
    packet.stream_index = stream.outIndex;
    av_packet_rescale_ts(&packet, from.time_base, out_->streams[stream.outIndex]->time_base);
    makeMonotonic(stream, packet);
    write(stream, packet);
}

// Muxers refuse decoding times that do not rise; a damaged or joined file has them. Unknown
// times stay unknown: the muxer derives them (Matroska stores presentation times only).
void Remuxer::makeMonotonic(StreamState& stream, AVPacket& packet) {
    if (packet.dts == AV_NOPTS_VALUE) return;
    if (stream.lastDts != AV_NOPTS_VALUE && packet.dts <= stream.lastDts) {
        ++stream.reordered;
        packet.dts = stream.lastDts + 1;
        if (packet.pts != AV_NOPTS_VALUE && packet.pts < packet.dts) packet.pts = packet.dts;
    }
    stream.lastDts = packet.dts;
}

void Remuxer::write(StreamState& stream, AVPacket& packet) {
    if (!writing_ || av_packet_ref(writing_.get(), &packet) < 0) throw RepairIoError("Out of memory");
    const std::int64_t at = packet.pos >= 0 ? packet.pos : avio_tell(in_->pb);
    const int status = av_interleaved_write_frame(out_.get(), &packet);
    context_.throwIfStopped();
    if (out_->pb->error < 0) written_->fail(out_->pb->error);
    if (status < 0) {
        ++stream.rejected;
        av_packet_unref(writing_.get());
        return;
    }
    ++stream.kept;
    track(stream, writing_->pts, writing_->duration);
    // The muxers interleave by decoding time: that is the order the file holds the packets in.
    const std::optional<std::int64_t> place =
        writing_->dts == AV_NOPTS_VALUE ? std::nullopt
                                        : std::optional(av_rescale_q(writing_->dts, out_->streams[writing_->stream_index]->time_base, kMicroseconds));
    tally_.add(*out_, *writing_, at >= fileSize_ / 2, place);
    av_packet_unref(writing_.get());
}

void Remuxer::track(StreamState& stream, std::int64_t pts, std::int64_t duration) {
    if (pts == AV_NOPTS_VALUE) return;
    if (stream.firstPts == AV_NOPTS_VALUE || pts < stream.firstPts) stream.firstPts = pts;
    stream.endPts = std::max(stream.endPts == AV_NOPTS_VALUE ? pts : stream.endPts, pts + duration);
}

void Remuxer::finishOutput() {
    if (!output_) {
        for (std::size_t i = 0; i < streams_.size(); ++i) {
            const StreamState& stream = streams_[i];
            if (stream.endPts == AV_NOPTS_VALUE) continue;
            const double seconds = static_cast<double>(stream.endPts - stream.firstPts) * av_q2d(in_->streams[i]->time_base);
            result_.report.duration = std::max(result_.report.duration, seconds);
        }
        return;
    }
    if (!out_) return;
    const int status = av_write_trailer(out_.get());
    context_.throwIfStopped();
    if (status == AVERROR(EINVAL) && reservedIndex_ && out_->pb->error == 0) throw ReservedIndexTooSmall();
    if (out_->pb->error < 0) written_->fail(out_->pb->error);
    if (status < 0) {
        // The writer cannot finish a file of what the damaged input held: the input's fault, not the disk's.
        result_.muxerProblem = "the " + std::string(out_->oformat->name) + " writer could not finish the file (" + errorText(status) + ")";
        return;
    }
    for (const StreamState& stream : streams_) {
        if (stream.endPts == AV_NOPTS_VALUE || stream.outIndex < 0) continue;
        const double seconds = static_cast<double>(stream.endPts - stream.firstPts) * av_q2d(out_->streams[stream.outIndex]->time_base);
        result_.report.duration = std::max(result_.report.duration, seconds);
    }
    if (const int error = written_->finish(); error < 0) written_->fail(error);
    result_.wroteOutput = true;
    result_.written = std::move(tally_);
    reportProgress(100.0);
}

// Sentences for what the pass met, counted per kind of stream.
void Remuxer::summarise(const LogWatch& log) {
    std::map<std::string, std::int64_t> damaged, reordered, rejected, cutShort, rebased;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        const StreamState& stream = streams_[i];
        const std::string& type = result_.report.streams[i].type;
        damaged[type] += stream.damaged;
        reordered[type] += stream.reordered;
        rejected[type] += stream.rejected;
        cutShort[type] += stream.cutShort;
        rebased[type] += timeLine_.jumps(i);
        result_.packetsKept += stream.kept;
        if (!stream.pictures) continue;
        result_.report.pictures += stream.kept;
        result_.report.picturesSeen += std::max<std::int64_t>(stream.seen, avformat_index_get_entries_count(in_->streams[i]));
    }
    auto& findings = result_.report.findings;
    for (const auto& [type, count] : damaged)
        if (count > 0) findings.push_back({finding::kDamagedPacketsDropped, "Dropped " + std::to_string(count) + " damaged " + type + " packets."});
    for (const auto& [type, count] : rebased)
        if (count > 0)
            findings.push_back({finding::kTimestampsRebased, "Re-based the " + type + " time stamps after " + std::to_string(count) +
                                                                 (count == 1 ? " jump" : " jumps") + " far from the rest of the recording."});
    for (const auto& [type, count] : reordered)
        if (count > 0) findings.push_back({finding::kTimestampsMended, "Made the timestamps of " + std::to_string(count) + " " + type + " packets rise."});
    for (const auto& [type, count] : rejected)
        if (count > 0) findings.push_back({finding::kPacketsRefused, "Left out " + std::to_string(count) + " " + type + " packets the writer refused."});
    for (const auto& [type, count] : cutShort) {
        if (count == 1) findings.push_back({finding::kCut, "Left out the last " + type + " packet: the file ends inside it."});
        if (count > 1)
            findings.push_back({finding::kCut, "Left out the last packet of " + std::to_string(count) + " " + type +
                                                   " streams: the file ends inside them."});
    }
    if (readErrors_ > 0) findings.push_back({finding::kUnreadableSkipped, "Read past " + std::to_string(readErrors_) + " unreadable ranges."});
    if (log.complaints() > 0)
        findings.push_back({finding::kReadProblems, "The reader reported " + std::to_string(log.complaints()) +
                                                   (log.complaints() == 1 ? " problem: " : " problems, first: ") + log.firstComplaint()});
}

// A remux that reserved too little room for the index is made again with it moved to the front.
RemuxResult withIndexMovedIfTooSmall(Remuxer&& reserving, const std::function<void()>& beforePackets,
                                     const std::filesystem::path& input, TempOutput& output, const RepairContext& context) {
    try {
        return reserving.run(beforePackets);
    } catch (const ReservedIndexTooSmall&) {
        return Remuxer(input, &output, context, IndexPlacement::MovedToFront).run();
    }
}

}  // namespace

RemuxResult TolerantRemux(const std::filesystem::path& input, TempOutput& output, const RepairContext& context) {
    return withIndexMovedIfTooSmall(Remuxer(input, &output, context, IndexPlacement::Reserved), {}, input, output, context);
}

RemuxResult JudgeInput(const std::filesystem::path& input, TempOutput& output, const RepairContext& context,
                       const std::function<void()>& beforePackets) {
    return withIndexMovedIfTooSmall(Remuxer(input, nullptr, context, IndexPlacement::Reserved, &output), beforePackets, input,
                                    output, context);
}

}  // namespace zmtr
