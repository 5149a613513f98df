#include "HevcStreamDecoder.h"

#include "DecodeStep.h"
#include "FfmpegHandles.h"
#include "FrameStreamWriter.h"
#include "PictureConverter.h"
#include "StdioFile.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kFailure = -1;
constexpr size_t kChunkSize = 4096;

int fail(const char* message) {
    std::fputs(message, stdout);
    return kFailure;
}

const char* pictureTypeWord(int pictureType) {
    switch (pictureType) {
        case AV_PICTURE_TYPE_I: return "Type:I\t";
        case AV_PICTURE_TYPE_P: return "Type:P\t";
        case AV_PICTURE_TYPE_B: return "Type:B\t";
        default: return "Type:Other\t";
    }
}

}  // namespace

int RunHevcDecoder() {
    // The parser may read past the data it is given, so the chunk carries zeroed padding.
    std::vector<std::uint8_t> chunk(kChunkSize + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    bool firstPicture = true;

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
    if (!codec) return fail("Codec not found\n");
    // One decoder thread (the default): the console lines show when each picture comes out.
    const media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder) return fail("Could not allocate video codec context\n");
    const media::ParserPtr parser(av_parser_init(AV_CODEC_ID_HEVC));
    if (!parser) return fail("Could not allocate video parser context\n");
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return fail("Could not open codec\n");

    const common::FilePtr input = common::openFile("input.hevc", "rb");
    if (!input) return fail("Could not open input stream\n");
    // A read error is no end of the input. Opening succeeds on a folder, for one; only the
    // first read tells, and it comes before the output is made, as for a missing input.
    const auto readChunk = [&] { return std::fread(chunk.data(), 1, kChunkSize, input.get()); };
    size_t bytesRead = readChunk();
    if (std::ferror(input.get())) return fail("Could not open input stream\n");
    media::FrameStreamWriter output("output.yuv", "wb");
    if (!output.isOpen()) return fail("Could not open output YUV file\n");

    const media::PacketPtr packet(av_packet_alloc());
    if (!packet) return kFailure;
    media::DecodeStep decode(*decoder);

    // A frame stream has one picture size and format: the first picture's, 8-bit 4:2:0.
    std::optional<media::PictureConverter> toFirstPicture;
    const auto writePicture = [&](const AVFrame& picture) {
        if (!toFirstPicture) toFirstPicture.emplace(picture.width, picture.height);
        const AVFrame* uniform = toFirstPicture->conform(picture);
        return uniform && output.write(*uniform);
    };
    const auto onDecodedPicture = [&](const AVFrame& picture) {
        if (firstPicture) {
            std::printf("\nCodec Full Name:%s\n", codec->long_name);
            std::printf("width:%d\nheight:%d\n\n", decoder->width, decoder->height);
            firstPicture = false;
        }
        if (!writePicture(picture)) return false;
        std::printf("Succeed to decode 1 frame!\n");
        return true;
    };
    const auto onFlushedPicture = [&](const AVFrame& picture) {
        if (!writePicture(picture)) return false;
        std::printf("Flush Decoder: Succeed to decode 1 frame!\n");
        return true;
    };
    // The packet line comes before decoding, so the last line before an error names the culprit.
    const auto decodeParsedPacket = [&] {
        std::printf("[Packet]Size:%6d\t%sNumber:%4d\n", packet->size, pictureTypeWord(parser->pict_type),
                    parser->output_picture_number);
        return decode.send(packet.get(), onDecodedPicture);
    };
    const auto failureStatus = [](const media::DecodeOutcome& outcome) {
        if (outcome.stopped) return fail("Could not write output YUV file\n");
        std::printf("Decode Error.\n");
        return outcome.error;
    };
    const auto parse = [&](const std::uint8_t* data, int size) {
        return av_parser_parse2(parser.get(), decoder.get(), &packet->data, &packet->size, data, size,
                                AV_NOPTS_VALUE, AV_NOPTS_VALUE, AV_NOPTS_VALUE);
    };

    for (; bytesRead > 0; bytesRead = readChunk()) {
        const std::uint8_t* position = chunk.data();
        int bytesLeft = static_cast<int>(bytesRead);
        while (bytesLeft > 0) {
            const int consumed = parse(position, bytesLeft);
            position += consumed;
            bytesLeft -= consumed;
            if (packet->size == 0) continue;
            const media::DecodeOutcome outcome = decodeParsedPacket();
            if (!outcome.ok()) return failureStatus(outcome);
        }
    }
    if (std::ferror(input.get())) return fail("Could not read input stream\n");

    // The parser hands out a packet only once the next one begins: empty it, or the stream's
    // last picture would be lost.
    parse(nullptr, 0);
    if (packet->size > 0) {
        const media::DecodeOutcome outcome = decodeParsedPacket();
        if (!outcome.ok()) return failureStatus(outcome);
    }

    const media::DecodeOutcome drained = decode.drain(onFlushedPicture);
    if (!drained.ok()) return failureStatus(drained);

    if (!output.close()) return fail("Could not write output YUV file\n");
    return 0;
}
