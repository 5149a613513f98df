#include "StreamTail.h"

#include "RepairTypes.h"

#include <algorithm>

namespace zmtr {
namespace {

// A group of pictures longer than this is not kept for the check: its last picture is then
// taken as whole, as everywhere else.
constexpr std::size_t kMostBytesKept = 64u << 20;

media::PacketPtr referenceTo(const AVPacket& packet) {
    media::PacketPtr copy(av_packet_clone(&packet));
    if (!copy) throw RepairIoError("Out of memory");
    return copy;
}

}  // namespace

StreamTail::StreamTail(const AVCodecParameters& parameters) : parameters_(parameters), check_(parameters) {}

StreamTail::Passed StreamTail::pass(const AVPacket& packet, bool flagged) {
    held_.push_back({referenceTo(packet), flagged});
    if (flagged) flaggedBytes_ += static_cast<std::size_t>(packet.size);
    Passed passed;
    for (;;) {
        if (held_.size() > 1 && !held_.front().flagged) {
            passed.released.push_back(release());
            continue;
        }
        // Flagged packets at the front: damage once two whole ones follow them (or too many to keep).
        const auto clean = std::count_if(held_.begin(), held_.end(), [](const Held& held) { return !held.flagged; });
        if (held_.empty() || !held_.front().flagged || (clean < 2 && flaggedBytes_ <= kMostBytesKept)) break;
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
    if (parameters_.codec_type == AVMEDIA_TYPE_VIDEO) remember(*packet);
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
    if (recentBytes_ > kMostBytesKept) {
        recent_.clear();
        recentBytes_ = 0;
        keysInRecent_ = 0;
        fromTheFirstKey_ = false;
    }
}

StreamTail::Ending StreamTail::finish() {
    Ending ending;
    while (held_.size() > 1) ending.released.push_back(release());
    if (held_.empty()) return ending;
    media::PacketPtr last = release();
    if (parameters_.codec_type == AVMEDIA_TYPE_AUDIO && check_.endsInsideAFrame(*last)) ending.lastLeftOut = true;
    if (parameters_.codec_type == AVMEDIA_TYPE_VIDEO && !lastPictureIsWhole()) ending.lastLeftOut = true;
    if (!ending.lastLeftOut) ending.released.push_back(std::move(last));
    return ending;
}

// Most groups of pictures are closed: decoding from the last key picture tells. A picture that
// fails there may only lack a reference in the group before, which decoding from its key
// picture gives it.
bool StreamTail::lastPictureIsWhole() const {
    if (recent_.empty() || decodesCleanly(lastKeyAt_)) return true;
    if (!decodable()) return true;  // its references are not all here: nothing can tell
    return lastKeyAt_ > 0 && decodesCleanly(0);
}

// Whether the last picture decodes without an error from recent_[from] on. The pictures are
// numbered in place of their time stamps, which the decoder carries through its reordering to
// the picture it returns: the last number is the last packet's picture.
bool StreamTail::decodesCleanly(std::size_t from) const {
    const AVCodec* codec = avcodec_find_decoder(parameters_.codec_id);
    if (!codec) return true;  // nothing here can tell
    const media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    const media::FramePtr frame(av_frame_alloc());
    if (!decoder || !frame) throw RepairIoError("Out of memory");
    if (avcodec_parameters_to_context(decoder.get(), &parameters_) < 0) throw RepairIoError("Out of memory");
    decoder->thread_count = 1;  // decoders conceal, and say so, only on one thread
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return true;

    const auto lastNumber = static_cast<std::int64_t>(recent_.size()) - 1;
    bool lastSeen = false, lastClean = false;
    auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            if (frame->pts == lastNumber) {
                lastSeen = true;
                lastClean = frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
            }
            av_frame_unref(frame.get());
        }
    };
    for (std::size_t i = from; i < recent_.size(); ++i) {
        const media::PacketPtr numbered = referenceTo(*recent_[i]);
        numbered->pts = static_cast<std::int64_t>(i);
        numbered->dts = AV_NOPTS_VALUE;
        const int sent = avcodec_send_packet(decoder.get(), numbered.get());
        if (sent < 0 && static_cast<std::int64_t>(i) == lastNumber) return false;
        receive();
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return lastSeen && lastClean;
}

}  // namespace zmtr
