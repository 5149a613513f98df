/*
 * Judges a repaired file by comparing its measure with the shape of the recording, and throws
 * Unrecoverable at the first promise that is broken. VerifyMended gathers both sides, reading the
 * model on a second thread while it reopens the output, then hands them to CheckMended. The
 * findings already in the report matter: they excuse missing tracks, uneven ends or a changed
 * picture rate, so they must be recorded before the check runs. Without a recording shape, just
 * the checks that need no comparison apply.
 */
#include "MendedCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

namespace zmtr {
namespace {

namespace finding = repairprotocol::finding;
namespace reason = repairprotocol::reason;

constexpr double kEndsApart = 1.0;          // seconds between the ends of pictures and sound
constexpr double kRateTolerance = 0.1;      // of the recording's own picture rate
constexpr double kLowestRate = 1.0, kHighestRate = 300.0;  // pictures a second a camera records

bool has(const RepairReport& report, std::string_view code) {
    return std::any_of(report.findings.begin(), report.findings.end(), [code](const Finding& f) { return f.code == code; });
}

int count(const RepairReport& report, std::string_view code) {
    return static_cast<int>(
        std::count_if(report.findings.begin(), report.findings.end(), [code](const Finding& f) { return f.code == code; }));
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

std::string tracksText(int count, const std::string& type) {
    const std::string noun = type == "audio" ? "sound" : type == "video" ? "picture" : type;
    return std::to_string(count) + " " + noun + (count == 1 ? " track" : " tracks");
}

const char* const kNotSaved = " The result is not what the recording holds, so it is not written.";

// Compares tracks type by type, but weighs the total missing against the number of left-out
// findings. A recording with 1 video and 2 audio tracks, written as 1 and 1, has 1 missing: one
// such finding lets it pass, none makes it throw. Surplus tracks of one type do not make up for
// another's loss.
void checkTracks(const std::optional<RecordingShape>& recording, const MendedMeasure& written, RepairReport& report) {
    int kept = 0;
    for (const auto& [type, tracks] : written.tracks) kept += tracks;
    const int leftOut = count(report, finding::kTrackLeftOut);
    // Set before anything can throw, so the report has the number even when the check fails.
    report.tracksSeen = std::max(kept + leftOut, recording ? recording->trackCount() : 0);
    if (!recording) return;
    int missing = 0;
    std::string lost;
    for (const auto& [type, tracks] : recording->tracks) {
        const auto found = written.tracks.find(type);
        const int writtenTracks = found == written.tracks.end() ? 0 : found->second;
        if (writtenTracks >= tracks) continue;
        missing += tracks - writtenTracks;
        lost += (lost.empty() ? "" : ", ") + tracksText(tracks, type) + " in the recording, " + std::to_string(writtenTracks) +
                " in the repair";
    }
    if (missing > leftOut)
        throw Unrecoverable(reason::kTracksLost, "Tracks of the recording would be lost (" + lost + ")." + kNotSaved);
}

void checkSync(const std::optional<RecordingShape>& recording, const MendedMeasure& written, const RepairReport& report) {
    if (!written.picturesEnd) return;
    // Lost data can shorten one track more than another, so with one of these findings uneven ends
    // prove nothing.
    for (const std::string_view why : {finding::kCut, finding::kDamageSkipped, finding::kDamagedPacketsDropped, finding::kUnreadableSkipped})
        if (has(report, why)) return;
    // The recording's own gap is added to the second allowed: ends 2.5 s apart in the recording
    // allow 3.5 s in the repair.
    const double allowed = kEndsApart + (recording && recording->endsApart ? *recording->endsApart : 0.0);
    for (const double soundEnd : written.soundEnds)
        if (std::abs(*written.picturesEnd - soundEnd) > allowed)
            throw Unrecoverable(reason::kOutOfSync, "The pictures would end at " + number(*written.picturesEnd) +
                                                        " s and the sound at " + number(soundEnd) + " s." + kNotSaved);
}

// Sound and pictures that end together may still have lost each other inside the file.
void checkDrift(const MendedMeasure& written) {
    // Each drift brings its own limit, measured from the same file. Unlike checkSync, this check
    // is not excused by cut or damage findings.
    for (const SoundDrift& drift : written.drifts)
        if (std::abs(drift.seconds) > drift.allowed)
            throw Unrecoverable(reason::kOutOfSync, "The sound would play " + number(std::abs(drift.seconds)) + " s " +
                                                        (drift.seconds > 0 ? "after" : "before") + " its pictures at " +
                                                        number(drift.at) + " s." + kNotSaved);
}

void checkRate(const std::optional<RecordingShape>& recording, const MendedMeasure& written, const RepairReport& report) {
    // Zero means that no rate could be measured, not a very slow one.
    if (written.pictureRate == 0) return;
    if (written.pictureRate < kLowestRate || written.pictureRate > kHighestRate)
        throw Unrecoverable(reason::kWrongPictureRate,
                            "The pictures would play at " + number(written.pictureRate) + " a second." + kNotSaved);
    // The plausible range above holds for every measured rate; the comparison below needs a known
    // rate to compare with, and is dropped when the rate was taken from the sound.
    if (!recording || recording->pictureRate == 0 || has(report, finding::kRateFromSound)) return;
    // The tolerance is relative: against a recording at 25 a second, 27 is off by 0.08 and passes,
    // 28 is off by 0.12 and throws.
    if (std::abs(written.pictureRate / recording->pictureRate - 1.0) > kRateTolerance)
        throw Unrecoverable(reason::kWrongPictureRate, "The pictures would play at " + number(written.pictureRate) +
                                                           " a second, the recording's at " + number(recording->pictureRate) +
                                                           "." + kNotSaved);
}

void checkDecoding(const MendedMeasure& written) {
    // One key picture that fails is enough; the message names the first in the list.
    if (written.undecodedAt.empty()) return;
    throw Unrecoverable(reason::kPicturesUndecodable,
                        "The pictures would not decode at " + number(written.undecodedAt.front()) + " s." + kNotSaved);
}

// An input with no readable format gives no shape rather than an error, and the checks then run
// without a comparison.
std::optional<RecordingShape> shapeOfFile(const std::filesystem::path& file, const RepairContext& context) {
    std::int64_t size = 0;
    ReadAt read = ReadFileAt(file, size);
    const ReadOnlyDemuxer demuxer(std::move(read), size, context);
    if (!demuxer.format()) return std::nullopt;
    return ShapeOf(*demuxer.format());
}

}  // namespace

void CheckMended(const std::optional<RecordingShape>& recording, const MendedMeasure& written, RepairReport& report) {
    checkTracks(recording, written, report);
    checkSync(recording, written, report);
    checkDrift(written);
    checkRate(recording, written, report);
    checkDecoding(written);
}

void VerifyMended(const std::optional<std::filesystem::path>& model, TempOutput& output, RepairReport& report,
                  const RepairContext& context, std::optional<PacketTally> measured) {
    // The recording is read beside the written file.
    std::future<std::optional<RecordingShape>> shape = std::async(std::launch::async, [&model, &context] {
        // The task holds references to the caller's arguments. That works even when this function
        // leaves by an exception, because the destructor of a future from std::async waits for the
        // task to end.
        return model ? shapeOfFile(*model, context) : std::nullopt;
    });
    const ReadOnlyDemuxer written(
        [&output](std::uint64_t offset, void* bytes, std::size_t size) { return output.readAt(offset, bytes, size); },
        output.size(), context);
    if (!written.format()) {
        shape.get();  // a model that cannot be read is told first
        throw Unrecoverable(reason::kNothingPlayable, std::string("The repaired file could not be read again.") + kNotSaved);
    }
    // A tally taken while writing spares reading the packets again; the reopened file then
    // supplies the tracks. finish() empties the tally, so it can be used once.
    MendedMeasure measure = measured ? measured->finish(*written.format()) : Measure(written, context);
    // get() also rethrows here whatever the reading of the model threw.
    CheckMended(shape.get(), measure, report);
}

}  // namespace zmtr
