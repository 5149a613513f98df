#include "IndexRebuild.h"

#include "Boxes.h"
#include "CodecMarks.h"
#include "EarlyPictureCheck.h"
#include "InbandReference.h"
#include "IndexFit.h"
#include "KeptMediaCopy.h"
#include "MdatScanner.h"
#include "OwnIndexReference.h"
#include "OwnTableTimes.h"
#include "PictureCheck.h"
#include "PictureSyntax.h"
#include "ReadDeadline.h"
#include "RebuiltFileWriter.h"
#include "TableRealignment.h"
#include "ReferenceCandidates.h"
#include "ReferenceRecording.h"

#include <algorithm>
#include <cstdio>

namespace zmtr::mp4 {
namespace {

namespace finding = repairprotocol::finding;
namespace reason = repairprotocol::reason;

// Share of the progress the scan takes; writing takes the rest.
constexpr double kScanShare = 60.0;
// How much of the media data a candidate reference must read without damage to count as the same kind.
constexpr std::uint64_t kTrialBytes = 4 << 20;
constexpr std::size_t kTrialPictures = 2;
// Siblings tried as a reference, nearest first, and how long libavformat may read each: a file
// it reads slowly (a long fragmented recording) must not hold the repair up.
constexpr std::size_t kMostCandidates = 8;
constexpr auto kCandidateReadTime = std::chrono::seconds(2);

struct MediaData {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// The media data: the first mdat box, and when nothing readable follows it (the recorder never
// came back to write its size, or bytes pushed into it moved its end), everything up to the end
// of the file or to the movie box behind it. Samples carved off a card are media data throughout.
std::optional<MediaData> findMediaData(InputFile& file, const std::optional<MovieBox>& movie = std::nullopt) {
    if (startsWithSamples(file)) return MediaData{0, file.size()};
    const std::vector<BoxHeader> boxes = topLevelBoxes(file);
    const auto mdat = std::find_if(boxes.begin(), boxes.end(), [](const BoxHeader& box) { return box.type == "mdat"; });
    // Carved without its box header, whatever it starts with, the data is all of the file.
    if (mdat == boxes.end()) return readFileType(file) ? std::nullopt : std::optional<MediaData>(MediaData{0, file.size()});
    MediaData data{mdat->payloadOffset(), mdat->end()};
    if (mdat + 1 == boxes.end()) {
        data.end = file.size();
        if (movie && movie->box.offset >= data.start) data.end = std::min(data.end, movie->box.offset);
    }
    if (data.end <= data.start) return std::nullopt;
    return data;
}

// The major brand of the file, or for media data carved off a card the one its name suggests.
std::string brandOf(InputFile& file, const std::filesystem::path& input) {
    if (const auto type = readFileType(file)) return type->majorBrand;
    const std::string extension = input.extension().string();
    if (extension == ".mov" || extension == ".MOV" || extension == ".qt") return "qt  ";
    if (extension == ".3gp" || extension == ".3GP") return "3gp4";
    if (extension == ".3g2") return "3g2a";
    if (extension == ".m4v" || extension == ".M4V") return "M4V ";
    return "isom";
}

// What the model of the recording is, for the report and for the reasons a rebuild fails.
struct ModelSource {
    std::string name;              // "the reference", "its own index"
    Finding problem;               // what was wrong with the index
    std::string rebuiltWith;       // how it was rebuilt
    std::string_view failure;      // the reason code when the model does not fit the data
    std::string noPicture;         // when no picture reads with the model
    std::string picturesDoNotDecode;
};

ModelSource referenceSource(const std::string& referenceName) {
    return {"the reference", {finding::kIndexMissing, "The index (moov) is missing."},
            "Index rebuilt from the data with reference " + referenceName + ".", reason::kWrongReference,
            "No picture of the recording could be read with the reference " + referenceName +
                "; a healthy recording from the same camera with the same settings is needed.",
            "The pictures do not decode with the reference " + referenceName +
                ": it was recorded with other settings (picture size or profile); a healthy "
                "recording from the same camera with the same settings is needed."};
}

const ModelSource kInbandSource{
    "its parameter sets", {finding::kIndexMissing, "The index (moov) is missing."},
    "Index rebuilt from the data with the parameter sets the pictures carry.", reason::kNothingPlayable,
    "No picture of the recording could be read with the parameter sets it carries.",
    "The pictures do not decode with the parameter sets the recording carries."};

const ModelSource kOwnIndexSource{
    "its own index", {finding::kIndexDamaged, "The index (moov) does not fit the media data."},
    "Index rebuilt from the data with the recording's own sample descriptions.", reason::kNothingPlayable,
    "No picture of the recording could be read with the set-up its own index describes.",
    "The pictures do not decode with the set-up the recording's own index describes."};

std::string bytesText(std::uint64_t bytes) {
    if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string rateText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", rate);
    return text;
}

// "25", "30, then 15, then 24", or for a rate that keeps changing "from 14.9 to 30 (12 changes)".
std::string ratesText(const std::vector<double>& rates) {
    constexpr std::size_t kRatesListed = 4;
    if (rates.size() > kRatesListed) {
        const auto [low, high] = std::minmax_element(rates.begin(), rates.end());
        return "from " + rateText(*low) + " to " + rateText(*high) + " (" + std::to_string(rates.size() - 1) + " changes)";
    }
    std::string text;
    for (const double rate : rates) text += (text.empty() ? "" : ", then ") + rateText(rate);
    return text;
}

// "2 pictures, 1 sound frame": the counts that are not 0.
std::string countsText(const std::vector<std::pair<std::int64_t, std::string>>& counts) {
    std::string text;
    for (const auto& [count, thing] : counts) {
        if (count == 0) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
    }
    return text;
}

// True when `reference` reads the start of `input`'s media data as pictures (and sound) without damage.
bool readsStartOf(InputFile& input, const MediaData& data, const ReferenceRecording& reference,
                  const RepairContext& context) {
    MdatScanner scanner(input, reference, data.start, std::min(data.end, data.start + kTrialBytes), context,
                        [](double) {});
    const SampleIndex index = scanner.scan();
    const auto clean = static_cast<std::size_t>(std::count_if(
        index.video.begin(), index.video.end(), [&](const VideoSample& sample) { return sample.offset < index.firstDamage; }));
    return (clean >= kTrialPictures || (clean >= 1 && index.firstDamage == UINT64_MAX)) &&
           firstPicturesDecode(input, index, reference);
}

// The given reference, read until a stop: a reading that the stop ended is a stop, not a reason.
ReferenceRecording readUntilStopped(const std::filesystem::path& reference, const RepairContext& context) {
    const ReadDeadline untilStopped(context);
    try {
        return ReferenceRecording(reference, untilStopped.callback());
    } catch (const Unrecoverable&) {
        context.throwIfStopped();
        throw;
    }
}

// What the rebuilt file lacks of the reference's tracks, and why.
std::vector<std::string> tracksLeftOut(const ReferenceRecording& recording, const SampleIndex& index,
                                       const WrittenFile& written) {
    std::vector<std::string> left;
    std::vector<bool> soundFound(recording.sounds().size(), false);
    for (const AudioSample& sample : index.audio) soundFound[sample.track] = true;
    std::size_t number = 0;
    for (const ReferenceTrack& track : recording.tracks()) {
        const std::string name = "track " + std::to_string(++number);
        if (track.kind == ReferenceTrack::Kind::Other) {
            left.push_back(name + ", " + track.description + ", which cannot be rebuilt from the data");
        } else if (track.kind == ReferenceTrack::Kind::Data && !written.data) {
            left.push_back(name + ", " + track.description + ", " +
                           std::string(index.data.empty() ? "of which nothing was found" : "which this container cannot carry"));
        } else if (track.kind == ReferenceTrack::Kind::Timecode && !written.timecode) {
            left.push_back(name + ", data (tmcd), " +
                           std::string(index.timecodeFrame ? "whose rate the pictures' rate cannot count"
                                                           : "whose number is not at the start of the data"));
        } else if (track.kind == ReferenceTrack::Kind::Sound && recording.audioKind() != AudioKind::Other) {
            const char* codec = avcodec_get_name(recording.sounds()[track.sound].stream.parameters->codec_id);
            if (!recording.soundTracksToldApart()) {
                left.push_back(name + ", audio (" + std::string(codec) +
                               "), whose frames cannot be told from the other sound tracks' in the reference's interleaving");
            } else if (!soundFound[track.sound]) {
                left.push_back(name + ", audio (" + std::string(codec) + "), of which no sound was found");
            }
        }
    }
    return left;
}

// What the rebuilt pictures kept of the index's own times.
std::string ownTimesText(const OwnTimes& times) {
    std::string text = "The pictures keep the times the index gives them";
    if (times.syncSamples) text += " and its key pictures";
    if (times.pastTable > 0) {
        text += "; the last " + std::to_string(times.pastTable) + " of " + std::to_string(times.pictures) +
                ", which its time table does not reach, follow at its usual step";
    }
    return text + ".";
}

}  // namespace

bool LacksIndex(const std::filesystem::path& input) {
    InputFile file(input);
    return (readFileType(file) || isCarvedMediaData(file)) && !findMovieBox(file);
}

namespace {

// The first of the nearest recordings beside `original` (or `input`) that reads the start of
// `data` as pictures and sound, of `type`'s brand where the input has one.
std::optional<std::filesystem::path> referenceBeside(InputFile& file, const MediaData& data, const std::optional<FileType>& type,
                                                     const std::filesystem::path& input, const std::filesystem::path& original,
                                                     const std::filesystem::path& output, const RepairContext& context) {
    const std::filesystem::path& beside = original.empty() ? input : original;
    for (const auto& candidate : ReferenceCandidates(beside, {input, original, output}, kMostCandidates)) {
        context.throwIfStopped();
        try {
            InputFile candidateFile(candidate);
            const auto candidateType = readFileType(candidateFile);
            if (!candidateType || (type && candidateType->majorBrand != type->majorBrand) ||
                !hasUsableMovie(candidateFile, topLevelBoxes(candidateFile))) {
                continue;
            }
            const ReadDeadline deadline(context, kCandidateReadTime);
            const ReferenceRecording reference(candidate, deadline.callback());
            if (readsStartOf(file, data, reference, context)) return candidate;
        } catch (const Unrecoverable&) {
            continue;  // not a usable reference (or too slow to read); the next one may be
        } catch (const RepairIoError&) {
            continue;
        }
    }
    context.throwIfStopped();  // the last candidate's reading may have ended for the stop
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> FindReference(const std::filesystem::path& input, const std::filesystem::path& original,
                                                   const std::filesystem::path& output, const RepairContext& context) {
    InputFile file(input);
    const auto type = readFileType(file);
    const auto data = findMediaData(file);
    // Media data carved off a card has lost its brand: a sibling of any brand may be its kind.
    if ((!type && !isCarvedMediaData(file)) || !data) return std::nullopt;
    return referenceBeside(file, *data, type, input, original, output, context);
}

std::optional<std::filesystem::path> CarvedDataReference(const std::filesystem::path& input,
                                                         const std::optional<std::filesystem::path>& reference,
                                                         const std::filesystem::path& original,
                                                         const std::filesystem::path& output, const RepairContext& context) {
    InputFile file(input);
    if (readFileType(file) || isCarvedMediaData(file) || file.size() == 0) return std::nullopt;  // LacksIndex's
    const MediaData data{0, file.size()};
    if (!reference) return referenceBeside(file, data, std::nullopt, input, original, output, context);
    try {
        const ReadDeadline untilStopped(context);
        if (readsStartOf(file, data, ReferenceRecording(*reference, untilStopped.callback()), context)) return reference;
    } catch (const Unrecoverable&) {
        context.throwIfStopped();  // a reference that cannot serve says nothing of the input
    }
    return std::nullopt;
}

namespace {

// `placed`: the samples where they are already known; else the scan of the data finds them.
// `ownIndex`: the model is the file's own index, whose times the pictures keep where they fit.
Rebuilt rebuildWith(InputFile& file, const MediaData& data, const ReferenceRecording& recording,
                    const ModelSource& source, const std::string& majorBrand, TempOutput& output,
                    const RepairContext& context, std::optional<SampleIndex> placed = std::nullopt,
                    const OwnIndexReference* ownIndex = nullptr) {
    const OutputKind kind = outputKindFor(majorBrand);
    const WrittenTracks tracks = writtenTracks(recording, kind);
    // Samples the muxer takes as they stand are copied as the scan finds them.
    std::optional<KeptMediaCopy> copy;
    if (samplesKeptAsTheyStand(recording, tracks)) copy.emplace(file, output, recording, tracks, data.start, data.end, context);
    EarlyPictureCheck pictureCheck(file, recording);
    if (!placed) {
        MdatScanner scanner(file, recording, data.start, data.end, context,
                            [&](double share) { context.progress(share * kScanShare); });
        scanner.onSettled([&](const SampleIndex& found, std::uint64_t settled) {
            pictureCheck.offer(found);
            if (copy) copy->settledUpTo(found, settled);
        });
        placed = scanner.scan();
    }
    const OwnTimes times = ownIndex ? keepOwnTimes(*placed, ownIndex->videoTables(), ownIndex->hasNalUnits()) : OwnTimes{};
    if (ownIndex && ownIndex->audioTables()) keepOwnSoundDurations(*placed, *ownIndex->audioTables());
    const SampleIndex& index = *placed;
    if (index.video.empty()) throw Unrecoverable(source.failure, source.noPicture);

    if (!pictureCheck.firstPicturesDecode(index)) throw Unrecoverable(source.failure, source.picturesDoNotDecode);

    // The copy's last samples go on beside the index.
    std::optional<CopiedSamples> copied;
    if (copy) copied = copy->finish(index);
    WrittenFile written = writeRebuiltFile(
        file, index, recording, kind, output, context,
        [&](double share) { context.progress(kScanShare + share * (100.0 - kScanShare)); }, copied,
        [&] { copy->abandon(); });
    if (copy) copy->waitUntilCopied();

    RepairReport report;
    report.verdict = RepairReport::Verdict::Mended;
    report.container = kind.muxer;
    report.findings.push_back(source.problem);
    report.findings.push_back({finding::kIndexRebuilt, source.rebuiltWith});
    if (times.kept) report.findings.push_back({finding::kIndexTimesKept, ownTimesText(times)});
    if (written.rateFromSound) {
        report.findings.push_back({finding::kRateFromSound,
                                   "The pictures are timed by the sound: " + ratesText(written.pictureRates) + " a second, where " +
                                       source.name + " has " +
                                       rateText(1.0 / (static_cast<double>(recording.video().sampleDuration) *
                                                       av_q2d(recording.video().timeBase))) + "."});
    }
    if (index.skippedBytes > 0) {
        report.findings.push_back({finding::kDamageSkipped, "Damaged data skipped: " + bytesText(index.skippedBytes) + "."});
    }
    if (index.damagedPictures > 0 || index.damagedSoundFrames > 0) {
        report.findings.push_back({finding::kDamagedPacketsDropped,
                                   "Samples that bytes were pushed into left out: " +
                                       countsText({{index.damagedPictures, "picture"}, {index.damagedSoundFrames, "sound frame"}}) +
                                       (index.picturesReferringToDamage > 0
                                            ? ", and " + countsText({{index.picturesReferringToDamage, "picture"}}) +
                                                  " up to the next key picture, which may refer to them"
                                            : std::string()) +
                                       "; the samples after them are kept."});
    }
    if (index.endsInsideSample) report.findings.push_back({finding::kCut, "The recording was cut off."});
    for (const std::string& left : tracksLeftOut(recording, index, written)) {
        report.findings.push_back({finding::kTrackLeftOut, "Track left out: " + left + "."});
    }
    if (recording.audioKind() == AudioKind::Other) {
        report.findings.push_back({finding::kTrackLeftOut, std::string("The sound (") +
                                                               avcodec_get_name(recording.audio().parameters->codec_id) +
                                                               ") could not be rebuilt."});
    }
    report.streams = written.streams;
    report.pictures = static_cast<std::int64_t>(index.video.size());
    report.picturesSeen = index.picturesSeen;
    report.duration = written.duration;
    return {std::move(report), std::move(written.packets)};
}

}  // namespace

Unrecoverable RefusalWithoutReference(const std::filesystem::path& input) {
    InputFile file(input);
    const auto data = findMediaData(file);
    const CodecMark mark = data ? firstCodecMark(file, data->start, data->end) : CodecMark{CodecMark::Kind::None, {}};
    const std::string rebuilt(kVideoCodecsRebuilt);
    switch (mark.kind) {
    case CodecMark::Kind::NotRebuilt:
        return Unrecoverable(reason::kUnsupportedCodec,
                             "The recording ends without its index (moov box), and its pictures are " + mark.codec +
                                 ", which cannot be told apart in data without an index, not even with a healthy recording "
                                 "from the same camera; the index can be rebuilt for " + rebuilt + ".");
    case CodecMark::Kind::None:
        return Unrecoverable(reason::kUnsupportedCodec,
                             "The recording ends without its index (moov box), and its media data holds no pictures of a "
                             "codec the index can be rebuilt for (" + rebuilt + ").");
    case CodecMark::Kind::Rebuildable:
    case CodecMark::Kind::Unknown:
        break;
    }
    return Unrecoverable(reason::kNoIndex,
                         "No index: the recording ends without its index (moov box), so no player can open it; a healthy "
                         "recording from the same camera, given with --reference, would let the index be rebuilt.");
}

namespace {

Rebuilt rebuildWithReference(InputFile& file, const std::optional<FileType>& type, const std::filesystem::path& reference,
                             TempOutput& output, const RepairContext& context) {
    const auto data = findMediaData(file);
    if (!data) throw Unrecoverable(reason::kNoMediaData, "The recording holds no media data.");
    const ReferenceRecording recording = readUntilStopped(reference, context);
    // Media data carved off a card is of the kind of the recordings beside it.
    const std::string brand = type ? type->majorBrand : recording.majorBrand();
    return rebuildWith(file, *data, recording, referenceSource(reference.filename().string()), brand, output, context);
}

}  // namespace

Rebuilt RebuildIndex(const std::filesystem::path& input, const std::filesystem::path& reference,
                     TempOutput& output, const RepairContext& context) {
    if (reference.empty()) {
        throw Unrecoverable(reason::kNoIndex, "The index of this recording is missing. A healthy recording from the same camera "
                            "would let it be rebuilt: --reference HEALTHY.");
    }
    InputFile file(input);
    const auto type = readFileType(file);
    if (!type && !isCarvedMediaData(file)) throw Unrecoverable(reason::kNotMp4, "This is not an MP4/MOV recording.");
    return rebuildWithReference(file, type, reference, output, context);
}

Rebuilt RebuildCarvedData(const std::filesystem::path& input, const std::filesystem::path& reference,
                          TempOutput& output, const RepairContext& context) {
    InputFile file(input);
    return rebuildWithReference(file, std::nullopt, reference, output, context);
}

std::optional<Rebuilt> RebuildFromInbandSetUp(const std::filesystem::path& input, TempOutput& output,
                                              const RepairContext& context) {
    InputFile file(input);
    const auto data = findMediaData(file);
    if (!data) return std::nullopt;
    const std::unique_ptr<InbandReference> model =
        InbandReference::fromData(input, file, data->start, data->end, brandOf(file, input));
    if (!model) return std::nullopt;
    return rebuildWith(file, *data, *model, kInbandSource, model->majorBrand(), output, context);
}

bool OwnIndexDoesNotFit(const std::filesystem::path& input) {
    InputFile file(input);
    const auto movie = findMovieBox(file);
    if (!movie) return false;
    try {
        const OwnIndexReference model(input, file, *movie);
        // A movie box the walk from the start does not reach is one no reader finds.
        return !movie->reachable || !indexFitsData(file, model, *movie);
    } catch (const Unrecoverable&) {
        return false;  // no picture stream this rebuild could take: the remux does what can be done
    }
}

Rebuilt RebuildFromOwnIndex(const std::filesystem::path& input, TempOutput& output, const RepairContext& context) {
    InputFile file(input);
    const auto movie = findMovieBox(file);
    if (!movie) throw Unrecoverable(reason::kNoIndex, "The index (moov) of this recording is missing.");
    const auto data = findMediaData(file, movie);
    if (!data) throw Unrecoverable(reason::kNoMediaData, "The recording holds no media data.");
    const OwnIndexReference model(input, file, *movie);
    return rebuildWith(file, *data, model, kOwnIndexSource, model.majorBrand(), output, context,
                       realignedSamples(file, model, context), &model);
}

}  // namespace zmtr::mp4
