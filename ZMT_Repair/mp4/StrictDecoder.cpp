#include "StrictDecoder.h"

#include "RepairTypes.h"

#include <algorithm>
#include <cstring>

namespace zmtr::mp4 {
namespace {

// FNV-1a over the picture's planes, row by row, eight bytes a step.
constexpr std::uint64_t kHashStart = 14695981039346656037ull;
constexpr std::uint64_t kHashPrime = 1099511628211ull;

void hashPicture(const AVFrame& picture, std::uint64_t& hash) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    if (!format) return;
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && picture.data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(picture.height, format->log2_chroma_h) : picture.height;
        const int bytes = av_image_get_linesize(static_cast<AVPixelFormat>(picture.format), picture.width, plane);
        for (int row = 0; row < rows && bytes > 0; ++row) {
            const std::uint8_t* line = picture.data[plane] + static_cast<std::ptrdiff_t>(row) * picture.linesize[plane];
            int i = 0;
            for (; i + 8 <= bytes; i += 8) {  // a word at a time: this runs over every trial's pictures
                std::uint64_t word;
                std::memcpy(&word, line + i, sizeof word);
                hash = (hash ^ word) * kHashPrime;
            }
            for (; i < bytes; ++i) hash = (hash ^ line[i]) * kHashPrime;
        }
    }
}

}  // namespace

media::CodecContextPtr openStrictDecoder(const AVCodecParameters& parameters, int workarounds) {
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    media::CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0) return nullptr;
    decoder->err_recognition = AV_EF_EXPLODE;
    decoder->log_level_offset = AV_LOG_TRACE + AV_LOG_DEBUG;
    decoder->thread_count = 1;
    if (workarounds != 0) decoder->workaround_bugs = workarounds;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
    return decoder;
}

int sendAlone(AVCodecContext& decoder, AVPacket& packet, std::span<const std::uint8_t> bytes) {
    av_packet_unref(&packet);
    packet.data = const_cast<std::uint8_t*>(bytes.data());  // only read: copied into the decoder's own buffer
    packet.size = static_cast<int>(bytes.size());
    avcodec_flush_buffers(&decoder);
    const int sent = avcodec_send_packet(&decoder, &packet);
    av_packet_unref(&packet);  // no pointer to the caller's bytes is left behind
    return sent;
}

SampleDecodeTrial::SampleDecodeTrial(const AVCodecParameters& parameters)
    : packet_(av_packet_alloc()), picture_(av_frame_alloc()) {
    // Bytes after a picture are not its business: without this the MPEG-4 and H.263 decoders
    // guess from earlier pictures whether to call them an error, so that only too few bytes
    // reliably fail.
    decoder_ = openStrictDecoder(parameters, FF_BUG_NO_PADDING);
    if (!decoder_ || !packet_ || !picture_) throw Unrecoverable(repairprotocol::reason::kBadReference, "The pictures of the reference cannot be decoded.");
}

bool SampleDecodeTrial::send(InputFile& file, SampleExtent sample, std::int64_t stamp) {
    if (sample.size == 0 || sample.size > static_cast<std::uint64_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return false;
    if (av_new_packet(packet_.get(), static_cast<int>(sample.size)) < 0) throw std::bad_alloc();
    const bool read = file.readAt(sample.offset, packet_->data, static_cast<std::size_t>(sample.size)) == sample.size;
    packet_->flags |= AV_PKT_FLAG_KEY;
    packet_->pts = stamp;
    const bool sent = read && avcodec_send_packet(decoder_.get(), packet_.get()) >= 0;
    av_packet_unref(packet_.get());
    return sent;
}

bool SampleDecodeTrial::receiveAll(bool strict, std::uint64_t& hash) {
    for (;;) {
        const int result = avcodec_receive_frame(decoder_.get(), picture_.get());
        if (result == AVERROR_EOF || result == AVERROR(EAGAIN)) return true;
        const bool good = result >= 0 && (!strict || picture_->decode_error_flags == 0);
        if (good) hashPicture(*picture_, hash);
        av_frame_unref(picture_.get());
        if (!good) return false;
    }
}

std::optional<std::uint64_t> SampleDecodeTrial::picturesOf(InputFile& file, SampleExtent sample,
                                                            std::span<const SampleExtent> before) {
    avcodec_flush_buffers(decoder_.get());
    std::uint64_t hash = kHashStart, anchors = kHashStart;  // the pictures before it are the same in every trial
    for (const SampleExtent& anchor : before) {
        send(file, anchor);
        receiveAll(false, anchors);
    }
    // Drained at once, so that a decoder that holds pictures back answers for this one too; the
    // pictures before it, decoded without theirs, may show errors of their own.
    if (!send(file, sample) || avcodec_send_packet(decoder_.get(), nullptr) < 0 || !receiveAll(before.empty(), hash)) {
        return std::nullopt;
    }
    return hash;
}

bool SampleDecodeTrial::decodesWhole(InputFile& file, SampleExtent sample, std::span<const SampleExtent> before) {
    avcodec_flush_buffers(decoder_.get());
    // Each picture is told by the stamp of its sample: only the one tried must be whole.
    constexpr std::int64_t kTried = -1;
    std::int64_t stamp = 0;
    bool whole = true, seen = false;
    const auto receive = [&]() {
        for (;;) {
            const int result = avcodec_receive_frame(decoder_.get(), picture_.get());
            if (result == AVERROR_EOF || result == AVERROR(EAGAIN)) return;
            if (result >= 0 && picture_->pts == kTried) {
                seen = true;
                whole = whole && picture_->decode_error_flags == 0;
            } else if (result < 0) {
                whole = false;
            }
            av_frame_unref(picture_.get());
        }
    };
    for (const SampleExtent& anchor : before) {
        send(file, anchor, stamp++);
        receive();
    }
    if (!send(file, sample, kTried) || avcodec_send_packet(decoder_.get(), nullptr) < 0) return false;
    receive();
    return seen && whole;
}

}  // namespace zmtr::mp4
