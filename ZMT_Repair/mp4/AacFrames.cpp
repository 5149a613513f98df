/*
 * Finds where raw AAC frames begin and end by letting FFmpeg decode them. The queries go through
 * decode(), which hands the bytes over as one packet and notes how many were left when each frame
 * began; framesAt() turns the differences into sizes, the others ask whether, or at which length,
 * a frame decodes. They share one decoder, packet and frame, so calls must not overlap.
 */
#include "AacFrames.h"

#include "RepairTypes.h"
#include "StrictDecoder.h"

#include <algorithm>

namespace zmtr::mp4 {

AacFrames::AacFrames(const AVCodecParameters& parameters)
    : packet_(av_packet_alloc()), frame_(av_frame_alloc()) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    decoder_.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder_ || !packet_ || !frame_ || avcodec_parameters_to_context(decoder_.get(), &parameters) < 0) {
        throw Unrecoverable(repairprotocol::reason::kBadReference, "The sound of the reference cannot be decoded.");
    }
    // Most trial lengths are wrong on purpose; the decoder's complaints about them are no news.
    decoder_->log_level_offset = AV_LOG_TRACE + AV_LOG_DEBUG;
    decoder_->thread_count = 1;
    if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) {
        throw Unrecoverable(repairprotocol::reason::kBadReference, "The sound of the reference cannot be decoded.");
    }
    // 6144 bits are 768 bytes, so stereo gives 1536 and six channels 4608; mono gets the stereo
    // limit too.
    largestFrame_ = 768 * static_cast<std::size_t>(std::max(parameters.ch_layout.nb_channels, 2));
}

std::vector<int> AacFrames::decode(std::span<const std::uint8_t> bytes, bool& failed, std::size_t most) {
    std::vector<int> remaining;
    failed = false;
    // A packet without data would tell the decoder that the stream has ended, so none is sent.
    if (bytes.empty()) return remaining;
    if (sendAlone(*decoder_, *packet_, bytes) < 0) {
        failed = true;
        return remaining;
    }
    while (remaining.size() < most) {
        const int result = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (result < 0) {
            // EAGAIN means the packet is used up, EOF that nothing more comes; neither is damage.
            // Frames decoded before an error are still returned.
            failed = result != AVERROR(EAGAIN) && result != AVERROR_EOF;
            break;
        }
        remaining.push_back(frame_->pkt_size);
        av_frame_unref(frame_.get());
    }
    return remaining;
}

AacFrames::Run AacFrames::framesAt(std::span<const std::uint8_t> bytes, std::size_t most) {
    bool failed = false;
    // A frame's size is known once the next one has begun.
    const std::size_t limit = most == SIZE_MAX ? SIZE_MAX : most + 1;
    const std::vector<int> remaining = decode(bytes, failed, limit);
    Run run;
    // With 900, 600 and 250 bytes left at three starts, the first two sizes are 300 and 350.
    for (std::size_t i = 0; i + 1 < remaining.size(); ++i) {
        if (remaining[i + 1] >= remaining[i]) return run;  // consumed nothing: no frame boundary to trust
        run.sizes.push_back(static_cast<std::uint32_t>(remaining[i] - remaining[i + 1]));
    }
    if (remaining.size() == limit) return run;  // the last one decoded belongs to the next run
    if (!remaining.empty()) {
        // After an error the last frame's end is unknown; otherwise it takes the bytes left, 250
        // in that example.
        if (failed) {
            run.oneMoreOfUnknownSize = true;
        } else if (remaining.back() > 0) {
            run.sizes.push_back(static_cast<std::uint32_t>(remaining.back()));
        }
    }
    return run;
}

std::vector<std::uint32_t> AacFrames::framesFilling(std::span<const std::uint8_t> bytes) {
    Run run = framesAt(bytes);
    std::uint64_t filled = 0;
    for (const std::uint32_t size : run.sizes) filled += size;
    if (run.oneMoreOfUnknownSize || filled != bytes.size()) return {};
    return std::move(run.sizes);
}

bool AacFrames::frameStartsAt(std::span<const std::uint8_t> bytes) {
    bool failed = false;
    return !decode(bytes.first(std::min(bytes.size(), largestFrame_)), failed, 1).empty();
}

bool AacFrames::isOneFrame(std::span<const std::uint8_t> bytes) {
    bool failed = false;
    const std::vector<int> remaining = decode(bytes, failed);
    return !failed && remaining.size() == 1 && remaining[0] == static_cast<int>(bytes.size());
}

std::uint32_t AacFrames::smallestFrameAt(std::span<const std::uint8_t> bytes) {
    bool failed = false;
    std::size_t low = 1, high = std::min(bytes.size(), largestFrame_);
    if (high == 0 || decode(bytes.first(high), failed, 1).empty()) return 0;
    // Halving relies on longer lengths decoding once a shorter one does. `high` decodes
    // throughout, lengths below `low` do not: for a 300-byte frame in 1536 bytes, 768 and 384
    // decode, 192 does not, until both meet at 300.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (decode(bytes.first(middle), failed, 1).empty()) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return static_cast<std::uint32_t>(low);
}

}  // namespace zmtr::mp4
