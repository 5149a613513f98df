#include "StampRebase.h"

#include <algorithm>

namespace zmtr {
namespace {

// Farther than the reordering of pictures and the interleaving of streams ever put two
// neighbouring packets apart, nearer than a gap anyone would keep in a recording's time line.
constexpr std::int64_t kFarMicroseconds = 3'000'000;
// AV_TIME_BASE_Q, spelled in C++: the macro is a C compound literal, which clang rejects here.
constexpr AVRational kMicrosecondBase{1, AV_TIME_BASE};

bool near(std::int64_t at, std::int64_t reached) { return at >= reached - kFarMicroseconds && at <= reached + kFarMicroseconds; }

std::int64_t stampOf(const AVPacket& packet) { return packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts; }

}  // namespace

void StampRebase::addStream(AVRational timeBase, bool continuous, int reorderDepth) {
    Stream stream;
    stream.timeBase = timeBase;
    stream.continuous = continuous;
    stream.reorderDepth = static_cast<std::size_t>(std::max(reorderDepth, 0));
    streams_.push_back(std::move(stream));
}

// Whether the stamp, moved by the offset, lies where its own stream or another one has got to.
bool StampRebase::fits(std::size_t index, std::int64_t stamp, std::int64_t offset) const {
    const std::int64_t at = av_rescale_q(stamp + offset, streams_[index].timeBase, kMicrosecondBase);
    if (near(at, streams_[index].reached)) return true;
    for (std::size_t other = 0; other < streams_.size(); ++other)
        if (other != index && streams_[other].continuous && streams_[other].seen && near(at, streams_[other].reached)) return true;
    return false;
}

std::vector<media::PacketPtr> StampRebase::place(media::PacketPtr packet) {
    std::vector<media::PacketPtr> settled;
    const auto index = static_cast<std::size_t>(packet->stream_index);
    if (index >= streams_.size() || !streams_[index].continuous || stampOf(*packet) == AV_NOPTS_VALUE) {
        settled.push_back(std::move(packet));
        return settled;
    }
    Stream& stream = streams_[index];
    const std::int64_t stamp = stampOf(*packet);
    if (!stream.waiting.empty()) {
        stream.waiting.push_back(std::move(packet));
        if (stream.waiting.size() <= stream.reorderDepth) return settled;
        settleJump(stream);
        settled.swap(stream.waiting);
        return settled;
    }
    if (stream.seen && !fits(index, stamp, stream.offset)) {
        if (fits(index, stamp, 0)) {
            stream.offset = 0;  // back on the input's own time line
        } else {
            ++stream.jumps;
            stream.waiting.push_back(std::move(packet));
            if (stream.reorderDepth > 0) return settled;
            settleJump(stream);
            settled.swap(stream.waiting);
            return settled;
        }
    }
    move(stream, *packet);
    settled.push_back(std::move(packet));
    return settled;
}

std::vector<media::PacketPtr> StampRebase::flush() {
    std::vector<media::PacketPtr> settled;
    for (Stream& stream : streams_) {
        if (stream.waiting.empty()) continue;
        settleJump(stream);
        for (media::PacketPtr& packet : stream.waiting) settled.push_back(std::move(packet));
        stream.waiting.clear();
    }
    return settled;
}

// The earliest presentation of the jumped run goes right after what the stream had reached;
// a waiting packet whose own stamp fits was not part of the run.
void StampRebase::settleJump(Stream& stream) {
    std::int64_t earliest = AV_NOPTS_VALUE;
    for (const media::PacketPtr& packet : stream.waiting) {
        const std::int64_t at = av_rescale_q(stampOf(*packet), stream.timeBase, kMicrosecondBase);
        if (!near(at, stream.reached) && (earliest == AV_NOPTS_VALUE || stampOf(*packet) < earliest)) earliest = stampOf(*packet);
    }
    const std::int64_t jumpOffset = av_rescale_q(stream.reached, kMicrosecondBase, stream.timeBase) - earliest;
    const std::int64_t reachedBefore = stream.reached;
    for (media::PacketPtr& packet : stream.waiting) {
        const std::int64_t at = av_rescale_q(stampOf(*packet), stream.timeBase, kMicrosecondBase);
        stream.offset = near(at, reachedBefore) ? 0 : jumpOffset;
        move(stream, *packet);
    }
}

// The decoding times a demuxer made up from presentation times around a jump (Matroska stores
// none) stay wrong for the rest of the stream, and stored ones jumped with the rest: after a
// jump they are made again from the moved presentation times. Pictures are decoded at most
// reorderDepth ahead of their showing, so each packet's decoding time is the earliest
// presentation time not yet used, once reorderDepth later ones are known.
void StampRebase::move(Stream& stream, AVPacket& packet) {
    const std::int64_t stamp = stampOf(packet);
    std::int64_t remade = AV_NOPTS_VALUE;
    if (packet.pts != AV_NOPTS_VALUE) {
        packet.pts += stream.offset;
        stream.unusedPts.insert(std::upper_bound(stream.unusedPts.begin(), stream.unusedPts.end(), packet.pts), packet.pts);
        if (stream.unusedPts.size() > stream.reorderDepth) {
            remade = stream.unusedPts.front();
            stream.unusedPts.erase(stream.unusedPts.begin());
        }
    }
    if (stream.jumps > 0 && remade != AV_NOPTS_VALUE) packet.dts = remade;
    else if (packet.dts != AV_NOPTS_VALUE) packet.dts += stream.offset;
    const std::int64_t end = av_rescale_q(stamp + stream.offset + std::max<std::int64_t>(packet.duration, 0), stream.timeBase, kMicrosecondBase);
    stream.reached = stream.seen ? std::max(stream.reached, end) : end;
    stream.seen = true;
}

}  // namespace zmtr
