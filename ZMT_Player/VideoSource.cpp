/*
 * Opens a media file, picks the lowest-numbered video stream, sets up a decoder for it and then
 * hands out that stream's packets one at a time. The constructor is private and open() calls it
 * last, after every step has succeeded. Decoding is left to the caller, who feeds the packets from
 * readVideoPacket to decoder().
 */
#include "VideoSource.h"

namespace {

// Index of the first stream, in index order, that carries video; -1 when there is none.
int firstVideoStream(const AVFormatContext& input) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

VideoSource::VideoSource(media::FormatContextPtr input, int videoStream, media::CodecContextPtr decoder)
    : input_(std::move(input)), videoStream_(videoStream), decoder_(std::move(decoder)) {}

std::optional<VideoSource> VideoSource::open(const char* path) {
    avformat_network_init();
    AVFormatContext* opened = avformat_alloc_context();
    // avformat_open_input frees the context itself when it fails.
    if (!opened || avformat_open_input(&opened, path, nullptr, nullptr) != 0) return std::nullopt;
    media::FormatContextPtr input(opened);
    // Some formats do not describe their streams fully in the header, so packets are read here to
    // fill in codecpar before a stream is chosen.
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return std::nullopt;

    const int videoStream = firstVideoStream(*input);
    if (videoStream < 0) return std::nullopt;
    const AVCodecParameters& parameters = *input->streams[videoStream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) return std::nullopt;
    media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0) return std::nullopt;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return std::nullopt;
    return VideoSource(std::move(input), videoStream, std::move(decoder));
}

// After true the packet holds a reference to its data; the caller must unref it before the next
// call, which overwrites it.
bool VideoSource::readVideoPacket(AVPacket& packet) const {
    while (av_read_frame(input_.get(), &packet) >= 0) {
        if (packet.stream_index == videoStream_) return true;
        av_packet_unref(&packet);
    }
    return false;
}
