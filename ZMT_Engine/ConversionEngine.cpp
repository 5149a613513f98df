#include "ConversionEngine.h"

#include "DecodeStep.h"
#include "FfmpegHandles.h"
#include "FrameStreamWriter.h"
#include "PictureConverter.h"

namespace {

constexpr int kFailure = -1;

// Index of the first video stream, or -1 when there is none.
int firstVideoStream(const AVFormatContext& input) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int RunConversion(const char* inputPath) {
    media::FrameStreamWriter output("output.mov", "wb+");
    if (!output.isOpen()) return kFailure;

    avformat_network_init();
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened || avformat_open_input(&opened, inputPath, nullptr, nullptr) != 0) return kFailure;
    const media::FormatContextPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return kFailure;

    const int videoStream = firstVideoStream(*input);
    if (videoStream < 0) return kFailure;
    const AVCodecParameters& parameters = *input->streams[videoStream]->codecpar;

    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) return kFailure;
    const media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), &parameters) < 0) return kFailure;
    decoder->thread_count = 0;  // the library picks the count; pictures come out the same
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return kFailure;

    // Every picture is converted to the size and format the stream starts with, so the
    // stream stays uniform even when later pictures differ.
    media::PictureConverter converter(decoder->width, decoder->height);
    const media::PacketPtr packet(av_packet_alloc());
    if (!packet) return kFailure;
    av_dump_format(input.get(), 0, inputPath, 0);
    if (!converter.prepare(decoder->width, decoder->height, decoder->pix_fmt)) return kFailure;

    media::DecodeStep decode(*decoder);
    const auto writePicture = [&](const AVFrame& picture) {
        const AVFrame* converted = converter.convert(picture);
        return converted && output.write(*converted);
    };

    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const bool isVideo = packet->stream_index == videoStream;
        const media::DecodeOutcome outcome = isVideo ? decode.send(packet.get(), writePicture) : media::DecodeOutcome{};
        av_packet_unref(packet.get());
        if (!outcome.ok()) return kFailure;
    }

    // A decoding error while draining only ends the drain; a picture that was not written does not.
    if (decode.drain(writePicture).stopped) return kFailure;

    if (!output.close()) return kFailure;
    return 0;
}
