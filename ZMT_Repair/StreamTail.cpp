#include "StreamTail.h"

#include "LastPictureCheck.h"
#include "RepairTypes.h"

#include <algorithm>

namespace zmtr {
namespace {

media::PacketPtr referenceTo(const AVPacket& packet) {
    media::PacketPtr copy(av_packet_clone(&packet));
    if (!copy) throw RepairIoError("Out of memory");
    return copy;
}

}  // namespace

StreamTail::StreamTail(const AVCodecParameters& parameters) : parameters_(media::CopyOf(parameters)), check_(parameters) {
    if (!parameters_) throw RepairIoError("Out of memory");
}

StreamTail::Passed StreamTail::pass(media::PacketPtr packet, bool flagged) {
    if (flagged) flaggedBytes_ += static_cast<std::size_t>(packet->size);
    held_.push_back({std::move(packet), flagged});
    Passed passed;
    for (;;) {
        if (held_.size() > 1 && !held_.front().flagged) {
            passed.released.push_back(release());
            continue;
        }
        // Flagged packets at the front: damage once two whole ones follow them (or too many to keep).
        const auto clean = std::count_if(held_.begin(), held_.end(), [](const Held& held) { return !held.flagged; });
        if (held_.empty() || !held_.front().flagged || (clean < 2 && flaggedBytes_ <= kMostGroupBytesKept)) break;
        while (!held_.empty() && held_.front().flagged) {
            flaggedBytes_ -= static_cast<std::size_t>(held_.front().packet->size);
            held_.erase(held_.begin());
            ++passed.damaged;
        }
    }
    return passed;
}

media::PacketPtr StreamTail::release() {
    media::PacketPtr packet = std::move(held_.front().packet);
    if (held_.front().flagged) flaggedBytes_ -= static_cast<std::size_t>(packet->size);
    held_.erase(held_.begin());
    if (parameters_->codec_type == AVMEDIA_TYPE_VIDEO) remember(*packet);
    return packet;
}

void StreamTail::remember(const AVPacket& packet) {
    if (packet.flags & AV_PKT_FLAG_KEY) {
        if (keysInRecent_ >= 2) {
            recent_.erase(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(lastKeyAt_));
            recentBytes_ = 0;
            for (const media::PacketPtr& kept : recent_) recentBytes_ += static_cast<std::size_t>(kept->size);
            keysInRecent_ = 1;
            fromTheFirstKey_ = false;
        }
        ++keysInRecent_;
        lastKeyAt_ = recent_.size();
    }
    // Before the first key picture after a group too long to keep, nothing can be decoded.
    if (recent_.empty() && !(packet.flags & AV_PKT_FLAG_KEY) && !fromTheFirstKey_) return;
    recent_.push_back(referenceTo(packet));
    recentBytes_ += static_cast<std::size_t>(packet.size);
    if (recentBytes_ > kMostGroupBytesKept) {
        recent_.clear();
        recentBytes_ = 0;
        keysInRecent_ = 0;
        fromTheFirstKey_ = false;
    }
}

StreamTail::Ending StreamTail::finish(TailPreview* preview) {
    Ending ending;
    while (held_.size() > 1) ending.released.push_back(release());
    if (held_.empty()) return ending;
    media::PacketPtr last = release();
    if (parameters_->codec_type == AVMEDIA_TYPE_AUDIO && check_.endsInsideAFrame(*last)) ending.lastLeftOut = true;
    if (parameters_->codec_type == AVMEDIA_TYPE_VIDEO && !lastPictureIsWhole(preview)) ending.lastLeftOut = true;
    if (!ending.lastLeftOut) ending.released.push_back(std::move(last));
    return ending;
}

// Most groups of pictures are closed: decoding from the last key picture tells. A picture that
// fails there may only lack a reference in the group before, which decoding from its key
// picture gives it.
bool StreamTail::lastPictureIsWhole(TailPreview* preview) const {
    if (recent_.empty()) return true;
    const std::optional<bool> previewed = preview ? preview->lastDecodesCleanly(recent_, lastKeyAt_) : std::nullopt;
    if (previewed ? *previewed : decodesCleanly(lastKeyAt_)) return true;
    if (!decodable()) return true;  // its references are not all here: nothing can tell
    return lastKeyAt_ > 0 && decodesCleanly(0);
}

bool StreamTail::decodesCleanly(std::size_t from) const { return LastPictureDecodesCleanly(*parameters_, recent_, from); }

}  // namespace zmtr
