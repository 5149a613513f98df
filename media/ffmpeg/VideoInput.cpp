/*
 * Turns a path into a demuxer and an open decoder in steps that each need the one before: open,
 * probe, pick the stream, copy its parameters, open the codec. The first step that fails returns
 * nothing; until then `input` gathers the handles.
 */
#include "VideoInput.h"

namespace media {
namespace {

int firstVideoStream(const AVFormatContext& format) {
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        if (format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

std::optional<VideoInput> openFirstVideoStream(const char* path, int threadCount) {
    avformat_network_init();
    VideoInput input;
    AVFormatContext* opened = avformat_alloc_context();
    // avformat_open_input frees the context itself when it fails.
    if (!opened || avformat_open_input(&opened, path, nullptr, nullptr) != 0) return std::nullopt;
    input.format.reset(opened);
    // Must come before the stream search, since some containers reveal their streams only once
    // packets are read.
    if (avformat_find_stream_info(input.format.get(), nullptr) < 0) return std::nullopt;

    input.videoStream = firstVideoStream(*input.format);
    if (input.videoStream < 0) return std::nullopt;
    const AVCodecParameters& parameters = *input.format->streams[input.videoStream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) return std::nullopt;
    input.decoder.reset(avcodec_alloc_context3(codec));
    if (!input.decoder || avcodec_parameters_to_context(input.decoder.get(), &parameters) < 0) return std::nullopt;
    // Set before avcodec_open2, which creates the decoder's threads.
    input.decoder->thread_count = threadCount;
    if (avcodec_open2(input.decoder.get(), codec, nullptr) < 0) return std::nullopt;
    return input;
}

}  // namespace media
