#include "ConversionEngine.h"

#include "ConversionPipeline.h"
#include "DecodeStep.h"
#include "FfmpegHandles.h"
#include "FrameStreamWriter.h"
#include "PictureConverter.h"
#include "VideoInput.h"

#include <algorithm>
#include <optional>

constexpr int kFailure = -1;
// Slices each picture is converted in at once: enough for the conversion to keep up with
// decoding, few enough to leave the cores to the decoder's threads.
constexpr int kConversionSlices = 4;
// The writing thread takes about 2.5 GB/s, which six frame threads decode even of 2160p HEVC.
// More only lengthen the filling and draining of the decoder at the ends of the stream and
// hold more pictures: the library's sixteen took a quarter longer on 2160p HEVC and H.264.
constexpr int kMostDecoderThreads = 6;

int RunConversion(const char* inputPath) {
    media::FrameStreamWriter output("output.mov", "wb+");
    if (!output.isOpen()) return kFailure;

    // Any number of decoder threads gives the same pictures.
    const int decoderThreads = std::min(av_cpu_count(), kMostDecoderThreads);
    const std::optional<media::VideoInput> input = media::openFirstVideoStream(inputPath, decoderThreads);
    if (!input) return kFailure;
    AVCodecContext& decoder = *input->decoder;

    // Every picture is converted to the size and format the stream starts with, so the
    // stream stays uniform even when later pictures differ.
    media::PictureConverter converter(decoder.width, decoder.height, kConversionSlices);
    const media::PacketPtr packet(av_packet_alloc());
    if (!packet) return kFailure;
    av_dump_format(input->format.get(), 0, inputPath, 0);
    if (!converter.prepare(decoder.width, decoder.height, decoder.pix_fmt)) return kFailure;

    media::DecodeStep decode(decoder);
    // Converted and written on threads of their own; on a return, the pipeline still writes
    // every picture handed to it before the output is closed.
    ConversionPipeline pipeline(converter, output);
    const auto writePicture = [&](const AVFrame& picture) { return pipeline.submit(picture); };

    while (av_read_frame(input->format.get(), packet.get()) >= 0) {
        const bool isVideo = packet->stream_index == input->videoStream;
        const media::DecodeOutcome outcome = isVideo ? decode.send(packet.get(), writePicture) : media::DecodeOutcome{};
        av_packet_unref(packet.get());
        if (!outcome.ok()) return kFailure;
    }

    // A decoding error while draining only ends the drain; a picture that was not written does not.
    if (decode.drain(writePicture).stopped) return kFailure;

    if (!pipeline.finish() || !output.close()) return kFailure;
    return 0;
}
