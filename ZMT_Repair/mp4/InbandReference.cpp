#include "InbandReference.h"

#include "BigEndian.h"
#include "RepairTypes.h"
#include "AacFrames.h"
#include "AccessUnits.h"
#include "H264Syntax.h"
#include "HevcSyntax.h"
#include "MdatScanner.h"
#include "RbspBits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace zmtr::mp4 {
namespace {

// How far into the media data the first parameter sets, and the first sound after the first
// pictures, are looked for.
constexpr std::uint64_t kSearchDistance = 16 << 20;
// The sampling rate is checked on this much of the data.
constexpr std::uint64_t kRateCheckDistance = 32 << 20;
// Each set-up of the sound is tried on this much of the data.
constexpr std::uint64_t kSoundTrialDistance = 512 << 10;
constexpr std::uint64_t kLargestParameterSet = 4096;
constexpr std::uint64_t kLargestNal = 64 << 20;
constexpr int kAacFrameSamples = 1024;
// AAC encoders start with this many samples of priming, which players skip.
constexpr int kAacPriming = 1024;
constexpr int kTimeUnitsPerPicture = 512;
constexpr int kUnknownPictureRate = 25;
constexpr double kDefaultRunSpacing = 1.0;
constexpr std::uint64_t kDefaultSoundRun = 1 << 20;
// The sampling rates of ISO/IEC 14496-3 1.6.3.4 by index, and the order they are tried in: the
// commonest first, as where several read alike the first is kept unless the time says otherwise.
constexpr std::array<int, 13> kSamplingRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                             22050, 16000, 12000, 11025, 8000, 7350};
constexpr std::array<int, 12> kRatesTried{48000, 44100, 32000, 24000, 22050, 16000,
                                          12000, 11025, 8000, 96000, 88200, 64000};
constexpr std::array<int, 2> kChannelsTried{1, 2};

using Nal = std::vector<std::uint8_t>;

struct ParameterSets {
    VideoCodec codec = VideoCodec::H264;
    std::uint64_t offset = 0;  // of the first one
    std::vector<Nal> video, sequence, picture;
};

// The NAL unit types of the parameter sets: H.264 7 (sequence) and 8 (picture); HEVC 32 (video),
// 33 and 34. -1 for any other unit.
int parameterSetType(VideoCodec codec, std::span<const std::uint8_t> header) {
    if (codec == VideoCodec::H264) {
        const int type = header[0] & 0x1f;
        return (header[0] & 0x80) == 0 && (type == 7 || type == 8) ? type : -1;
    }
    const int type = (header[0] >> 1) & 0x3f;
    const bool baseLayer = (header[0] & 0x81) == 0 && (header[1] & 0xf8) == 0 && (header[1] & 7) == 1;
    return baseLayer && type >= 32 && type <= 34 ? type : -1;
}

// The parameter sets that follow one another from `offset`, if they make a whole set-up.
std::optional<ParameterSets> parameterSetsAt(InputFile& file, std::uint64_t offset, std::uint64_t end, VideoCodec codec) {
    ParameterSets sets;
    sets.codec = codec;
    sets.offset = offset;
    std::unique_ptr<NalSyntax> syntax;
    if (codec == VideoCodec::H264) {
        syntax = std::make_unique<H264Syntax>();
    } else {
        syntax = std::make_unique<HevcSyntax>();
    }
    bool sequenceRead = false, pictureRead = false;
    for (std::uint64_t at = offset; at + 6 <= end;) {
        const auto head = file.view(at, 6);
        const std::uint32_t length = bigEndian(head.data(), 4);
        const int type = parameterSetType(codec, head.subspan(4));
        if (type < 0 || length < 2 || length > kLargestParameterSet || at + 4 + length > end) break;
        Nal nal(length);
        file.readAt(at + 4, nal.data(), nal.size());
        const bool read = syntax->learnParameterSet(nal);
        if (type == 7 || type == 33) {
            sequenceRead = sequenceRead || read;
            sets.sequence.push_back(std::move(nal));
        } else if (type == 8 || type == 34) {
            pictureRead = pictureRead || read;
            sets.picture.push_back(std::move(nal));
        } else {
            sets.video.push_back(std::move(nal));
        }
        at += 4 + length;
    }
    const bool whole = sequenceRead && pictureRead && (codec == VideoCodec::H264 || !sets.video.empty());
    return whole ? std::optional(std::move(sets)) : std::nullopt;
}

// The first parameter sets in [start, end), with 4-byte length fields as recorders write them.
std::optional<ParameterSets> findParameterSets(InputFile& file, std::uint64_t start, std::uint64_t end) {
    const std::uint64_t limit = std::min(end, start + kSearchDistance);
    for (std::uint64_t at = start; at + 6 <= limit; ++at) {
        const auto head = file.view(at, 6);
        const std::uint32_t length = bigEndian(head.data(), 4);
        if (length < 2 || length > kLargestParameterSet) continue;
        const bool h264Sequence = (head[4] & 0x9f) == 0x07 && (head[4] & 0x60) != 0;
        const bool hevcVideo = head[4] == 0x40 && head[5] == 0x01;
        if (!h264Sequence && !hevcVideo) continue;
        if (auto sets = parameterSetsAt(file, at, end, h264Sequence ? VideoCodec::H264 : VideoCodec::Hevc)) return sets;
    }
    return std::nullopt;
}

// True when NAL units follow one another from `from` exactly to `to`.
bool unitsLeadTo(InputFile& file, std::uint64_t from, std::uint64_t to) {
    while (from < to) {
        const auto head = file.view(from, 5);
        if (head.size() < 5 || (head[4] & 0x80) != 0) return false;
        const std::uint32_t length = bigEndian(head.data(), 4);
        if (length == 0) return false;
        from += 4 + std::uint64_t{length};
    }
    return from == to;
}

void append16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// ISO/IEC 14496-15 5.3.3: AVCDecoderConfigurationRecord, with 4-byte length fields.
std::vector<std::uint8_t> avcConfiguration(const ParameterSets& sets) {
    const Nal& first = sets.sequence.front();
    std::vector<std::uint8_t> record{1, first[1], first[2], first[3], 0xff,
                                     static_cast<std::uint8_t>(0xe0 | std::min<std::size_t>(sets.sequence.size(), 31))};
    for (std::size_t i = 0; i < std::min<std::size_t>(sets.sequence.size(), 31); ++i) {
        append16(record, sets.sequence[i].size());
        record.insert(record.end(), sets.sequence[i].begin(), sets.sequence[i].end());
    }
    record.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(sets.picture.size(), 255)));
    for (std::size_t i = 0; i < std::min<std::size_t>(sets.picture.size(), 255); ++i) {
        append16(record, sets.picture[i].size());
        record.insert(record.end(), sets.picture[i].begin(), sets.picture[i].end());
    }
    return record;
}

// ISO/IEC 14496-15 8.3.3: HEVCDecoderConfigurationRecord, with 4-byte length fields; the
// profile, tier and level as the first sequence parameter set has them.
std::vector<std::uint8_t> hevcConfiguration(const ParameterSets& sets, int chromaFormat, int lumaDepth, int chromaDepth) {
    const Nal& first = sets.sequence.front();
    RbspBits bits(std::span<const std::uint8_t>(first).subspan(2));
    bits.skip(4);  // video parameter set id
    const std::uint32_t subLayersMinus1 = bits.bits(3);
    const std::uint32_t nested = bits.bits(1);
    std::vector<std::uint8_t> record{1, static_cast<std::uint8_t>(bits.bits(8))};
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<std::uint8_t>(bits.bits(8)));  // compatibility
    for (int i = 0; i < 6; ++i) record.push_back(static_cast<std::uint8_t>(bits.bits(8)));  // constraints
    record.push_back(static_cast<std::uint8_t>(bits.bits(8)));                              // level
    record.insert(record.end(), {0xf0, 0x00, 0xfc, static_cast<std::uint8_t>(0xfc | chromaFormat),
                                 static_cast<std::uint8_t>(0xf8 | (lumaDepth - 8)),
                                 static_cast<std::uint8_t>(0xf8 | (chromaDepth - 8)), 0, 0,
                                 static_cast<std::uint8_t>(((subLayersMinus1 + 1) << 3) | (nested << 2) | 3), 3});
    const std::array<std::pair<int, const std::vector<Nal>*>, 3> arrays{
        {{32, &sets.video}, {33, &sets.sequence}, {34, &sets.picture}}};
    for (const auto& [type, nals] : arrays) {
        record.push_back(static_cast<std::uint8_t>(0x80 | type));
        append16(record, nals->size());
        for (const Nal& nal : *nals) {
            append16(record, nal.size());
            record.insert(record.end(), nal.begin(), nal.end());
        }
    }
    return record;
}

void setExtradata(AVCodecParameters& parameters, const std::vector<std::uint8_t>& bytes) {
    av_freep(&parameters.extradata);
    parameters.extradata = static_cast<std::uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters.extradata) throw std::bad_alloc();
    std::memcpy(parameters.extradata, bytes.data(), bytes.size());
    parameters.extradata_size = static_cast<int>(bytes.size());
}

// ISO/IEC 14496-3 1.6.2.1: AudioSpecificConfig of AAC LC.
std::vector<std::uint8_t> aacConfiguration(int samplingRate, int channels) {
    const auto index = static_cast<int>(std::find(kSamplingRates.begin(), kSamplingRates.end(), samplingRate) -
                                        kSamplingRates.begin());
    return {static_cast<std::uint8_t>((2 << 3) | (index >> 1)),
            static_cast<std::uint8_t>(((index & 1) << 7) | (channels << 3))};
}

CodecParametersPtr aacParameters(int samplingRate, int channels) {
    CodecParametersPtr parameters(avcodec_parameters_alloc());
    if (!parameters) throw std::bad_alloc();
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_AAC;
    parameters->profile = FF_PROFILE_AAC_LOW;
    parameters->sample_rate = samplingRate;
    parameters->frame_size = kAacFrameSamples;
    av_channel_layout_default(&parameters->ch_layout, channels);
    setExtradata(*parameters, aacConfiguration(samplingRate, channels));
    return parameters;
}

// True when the first frame of `bytes` decodes with this set-up into as many channels as it says
// (a decoder may take a pair of channels in a set-up for one and make do).
bool decodesAFrame(const AVCodecParameters& parameters, std::span<const std::uint8_t> bytes) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    media::CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    if (!decoder || !packet || !frame || avcodec_parameters_to_context(decoder.get(), &parameters) < 0) {
        throw std::bad_alloc();
    }
    decoder->log_level_offset = AV_LOG_TRACE + AV_LOG_DEBUG;  // wrong set-ups are tried on purpose
    decoder->thread_count = 1;
    if (bytes.empty() || avcodec_open2(decoder.get(), codec, nullptr) < 0 ||
        av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) {
        return false;
    }
    std::memcpy(packet->data, bytes.data(), bytes.size());
    return avcodec_send_packet(decoder.get(), packet.get()) >= 0 && avcodec_receive_frame(decoder.get(), frame.get()) >= 0 &&
           frame->ch_layout.nb_channels == parameters.ch_layout.nb_channels;
}

// Bytes of [start, end) that a scan with `model` reads as sound, less those it cannot read.
std::int64_t soundRead(InputFile& file, const ReferenceRecording& model, std::uint64_t start, std::uint64_t end) {
    const RepairContext unattended;
    MdatScanner scanner(file, model, start, end, unattended, [](double) {});
    const SampleIndex index = scanner.scan();
    std::int64_t read = 0;
    for (const AudioSample& sample : index.audio) read += sample.size;
    return read - static_cast<std::int64_t>(index.skippedBytes);
}

}  // namespace

std::unique_ptr<InbandReference> InbandReference::fromData(const std::filesystem::path& path, InputFile& file,
                                                           std::uint64_t dataStart, std::uint64_t dataEnd,
                                                           const std::string& majorBrand) {
    std::unique_ptr<InbandReference> model(new InbandReference());
    model->path_ = path;
    model->majorBrand_ = majorBrand;
    if (!model->learnVideo(file, dataStart, dataEnd) || !model->learnSound(file, dataStart, dataEnd)) return nullptr;
    model->checkSamplingRate(file, dataStart, dataEnd);
    return model;
}

bool InbandReference::learnVideo(InputFile& file, std::uint64_t dataStart, std::uint64_t dataEnd) {
    const auto sets = findParameterSets(file, dataStart, dataEnd);
    if (!sets) return false;
    // Units in front of the parameter sets (an SEI, a delimiter) belong to the same picture.
    tracks_.push_back({ReferenceTrack::Kind::Video, 0, {}});
    firstPicture_ = unitsLeadTo(file, dataStart, sets->offset) ? dataStart : sets->offset;
    videoCodec_ = sets->codec;
    const bool h264 = sets->codec == VideoCodec::H264;
    const std::vector<std::uint8_t> configuration = h264 ? avcConfiguration(*sets) : hevcConfiguration(*sets, 1, 8, 8);

    // The first picture, decoded, tells its size, format and rate.
    int nalLengthSize = 0;
    std::unique_ptr<NalSyntax> syntax = makeNalSyntax(videoCodec_, configuration, nalLengthSize);
    if (!syntax) return false;
    AccessUnitReader units(file, *syntax, nalLengthSize, dataEnd, kLargestNal, [](std::uint64_t) { return false; });
    const auto unit = units.at(firstPicture_, false);
    if (!unit || !unit->whole || !unit->firstSlice.key) return false;
    const AVCodec* codec = avcodec_find_decoder(h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
    media::CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    media::PacketPtr packet(av_packet_alloc());
    media::FramePtr picture(av_frame_alloc());
    if (!decoder || !packet || !picture) throw std::bad_alloc();
    decoder->extradata = static_cast<std::uint8_t*>(av_mallocz(configuration.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!decoder->extradata) throw std::bad_alloc();
    std::memcpy(decoder->extradata, configuration.data(), configuration.size());
    decoder->extradata_size = static_cast<int>(configuration.size());
    decoder->thread_count = 1;
    decoder->log_level_offset = AV_LOG_TRACE + AV_LOG_DEBUG;  // a failure is the answer, not news
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;
    if (av_new_packet(packet.get(), static_cast<int>(unit->size)) < 0) throw std::bad_alloc();
    file.readAt(unit->offset, packet->data, static_cast<std::size_t>(unit->size));
    packet->flags |= AV_PKT_FLAG_KEY;
    if (avcodec_send_packet(decoder.get(), packet.get()) < 0 || avcodec_send_packet(decoder.get(), nullptr) < 0 ||
        avcodec_receive_frame(decoder.get(), picture.get()) < 0) {
        return false;
    }

    video_.parameters.reset(avcodec_parameters_alloc());
    if (!video_.parameters || avcodec_parameters_from_context(video_.parameters.get(), decoder.get()) < 0) {
        throw std::bad_alloc();
    }
    AVCodecParameters& parameters = *video_.parameters;
    parameters.width = picture->width;
    parameters.height = picture->height;
    parameters.format = picture->format;
    if (!h264) {
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
        if (format && format->nb_components >= 3) {
            const int chroma = format->log2_chroma_w == 0 ? 3 : (format->log2_chroma_h == 0 ? 2 : 1);
            setExtradata(parameters, hevcConfiguration(*sets, chroma, format->comp[0].depth, format->comp[1].depth));
        }
    }
    const AVRational rate = decoder->framerate;
    rateKnown_ = rate.num > 0 && rate.den > 0 && av_q2d(rate) >= 1.0 && av_q2d(rate) <= 480.0;
    video_.frameRate = rateKnown_ ? rate : AVRational{kUnknownPictureRate, 1};
    video_.timeBase = AVRational{video_.frameRate.den, video_.frameRate.num * kTimeUnitsPerPicture};
    video_.sampleDuration = kTimeUnitsPerPicture;
    // No coded picture is larger than the picture itself, uncoded at 4:4:4.
    video_.largestSample = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        UINT32_MAX, std::uint64_t{3} * static_cast<std::uint64_t>(picture->width) * static_cast<std::uint64_t>(picture->height)));
    video_.runSpacing = kDefaultRunSpacing;
    return true;
}

bool InbandReference::learnSound(InputFile& file, std::uint64_t dataStart, std::uint64_t dataEnd) {
    // The first bytes that are not pictures: before the first picture, or after the first run of them.
    int nalLengthSize = 0;
    std::unique_ptr<NalSyntax> syntax = makeSyntax(nalLengthSize);
    AccessUnitReader units(file, *syntax, nalLengthSize, dataEnd, kLargestNal, [](std::uint64_t) { return false; });
    std::uint64_t sound = dataStart;
    if (firstPicture_ == dataStart) {
        sound = firstPicture_;
        bool cutInsidePicture = false;
        while (sound < dataEnd && sound < firstPicture_ + kSearchDistance) {
            const auto unit = units.at(sound, true);
            if (!unit) break;
            if (!unit->whole) {
                cutInsidePicture = true;
                break;
            }
            sound = unit->end();
        }
        if (sound == dataEnd || cutInsidePicture || sound >= firstPicture_ + kSearchDistance) {
            return true;  // pictures only, up to the end or to a cut inside one of them
        }
    }
    // Each set-up that decodes the first frame is tried on the start of the data: the one that
    // reads the most of it as sound, and leaves the least unread, is the recording's.
    // A copy: the trial scans below read through the file's views, which this one would not outlive.
    const auto firstView = file.view(sound, static_cast<std::size_t>(std::min<std::uint64_t>(8 * 1024, dataEnd - sound)));
    const std::vector<std::uint8_t> first(firstView.begin(), firstView.end());
    const std::uint64_t trialEnd = std::min(dataEnd, dataStart + kSoundTrialDistance);
    std::int64_t best = 0;
    int bestChannels = 0;
    for (const int channels : kChannelsTried) {
        for (const int rate : kRatesTried) {
            if (!decodesAFrame(*aacParameters(rate, channels), first)) continue;
            setSound(rate, channels);
            const std::int64_t read = soundRead(file, *this, dataStart, trialEnd);
            if (read > best) {
                best = read;
                bestChannels = channels;
                ratesThatRead_.clear();
            }
            if (read == best && read > 0 && channels == bestChannels) ratesThatRead_.push_back(rate);
        }
    }
    if (best == 0) {
        sounds_.clear();
        return false;
    }
    setSound(ratesThatRead_.front(), bestChannels);
    return true;
}

void InbandReference::setSound(int samplingRate, int channels) {
    ReferenceStream sound;
    sound.parameters = aacParameters(samplingRate, channels);
    sound.timeBase = AVRational{1, samplingRate};
    sound.sampleDuration = kAacFrameSamples;
    sound.firstTimestamp = -kAacPriming;
    sound.startTime = -kAacPriming;
    sound.largestRun = kDefaultSoundRun;
    sound.runSpacing = kDefaultRunSpacing;
    sounds_.clear();
    sounds_.push_back(soundFrom(std::move(sound)));
    if (tracks_.size() == 1) tracks_.push_back({ReferenceTrack::Kind::Sound, 0, {}});
}

void InbandReference::checkSamplingRate(InputFile& file, std::uint64_t dataStart, std::uint64_t dataEnd) {
    if (audioKind() != AudioKind::Aac || ratesThatRead_.size() < 2 || !rateKnown_) return;
    const RepairContext unattended;
    MdatScanner scanner(file, *this, dataStart, std::min(dataEnd, dataStart + kRateCheckDistance), unattended,
                        [](double) {});
    const SampleIndex index = scanner.scan();
    if (index.video.empty() || index.audio.empty()) return;
    const double pictureSeconds = static_cast<double>(index.video.back().slot + 1) * av_q2d(av_inv_q(video_.frameRate));
    const double measured = static_cast<double>(index.audio.size()) * kAacFrameSamples / pictureSeconds;
    const int nearest = *std::min_element(ratesThatRead_.begin(), ratesThatRead_.end(), [&](int a, int b) {
        return std::abs(a - measured) < std::abs(b - measured);
    });
    setSound(nearest, audio().parameters->ch_layout.nb_channels);
}

}  // namespace zmtr::mp4
