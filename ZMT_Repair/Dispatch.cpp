#include "Dispatch.h"

#include "CopyOrRemux.h"
#include "MendedCheck.h"
#include "mp4/IndexRebuild.h"

namespace zmtr {
namespace {

namespace reason = repairprotocol::reason;

// A repair's result, with the file that shows what the recording holds: the input itself, or
// the recording its index was rebuilt with (none when only the data itself was there).
struct Mending {
    RepairReport report;
    std::optional<std::filesystem::path> model;
    std::optional<PacketTally> written = std::nullopt;  // the packets of the output, tallied as they were written
};

Mending fromRebuilt(mp4::Rebuilt rebuilt, std::optional<std::filesystem::path> model) {
    return {std::move(rebuilt.report), std::move(model), std::move(rebuilt.written)};
}

// An MP4/MOV without index is rebuilt with a model of the recording: the healthy recording of
// the same device given, else one found beside the original, else the parameter sets its
// pictures carry. Only when there is none, and the data shows pictures a reference would let be
// found, does the reason say a reference would help.
Mending rebuildIndex(const std::filesystem::path& input, const std::optional<std::filesystem::path>& reference,
                     const std::filesystem::path& original, TempOutput& output, const RepairContext& context) {
    const std::optional<std::filesystem::path> healthy = reference ? reference : mp4::FindReference(input, original, output.output(), context);
    if (healthy) return fromRebuilt(mp4::RebuildIndex(input, *healthy, output, context), healthy);
    if (auto rebuilt = mp4::RebuildFromInbandSetUp(input, output, context)) return fromRebuilt(std::move(*rebuilt), std::nullopt);
    throw mp4::RefusalWithoutReference(input);
}

bool somethingPlayable(const RemuxResult& remux) { return remux.packetsKept > 0; }

Mending mend(const std::filesystem::path& input, const std::optional<std::filesystem::path>& reference,
             const std::filesystem::path& original, TempOutput& output, const RepairContext& context, bool copyHealthy) {
    std::error_code sizeError;
    if (std::filesystem::file_size(input, sizeError) == 0 && !sizeError)
        throw Unrecoverable(reason::kEmptyFile, "The file is empty: there is nothing in it to recover.");
    if (mp4::LacksIndex(input)) return rebuildIndex(input, reference, original, output, context);
    if (mp4::OwnIndexDoesNotFit(input)) return fromRebuilt(mp4::RebuildFromOwnIndex(input, output, context), input);

    RemuxResult remux = CopyOrRemux(input, output, context, copyHealthy);
    if (!remux.opened) {
        // Media data carved off a card that starts with sound shows no mark of its kind.
        if (const auto healthy = mp4::CarvedDataReference(input, reference, original, output.output(), context))
            return fromRebuilt(mp4::RebuildCarvedData(input, *healthy, output, context), healthy);
        throw Unrecoverable(reason::kNotMedia, "Nothing playable could be recovered: no video or sound that FFmpeg recognises was found in the file (" +
                            remux.openProblem + "). Is it a video file?");
    }
    RepairReport report = std::move(remux.report);
    if (report.findings.empty()) {  // copied already, byte for byte, when asked to
        report.verdict = RepairReport::Verdict::Healthy;
        return {std::move(report), input};
    }
    if (!remux.wroteOutput)
        throw Unrecoverable(reason::kCannotWriteFormat, "The file is damaged, but it cannot be written again: " + remux.muxerProblem + ".");
    if (!somethingPlayable(remux))
        throw Unrecoverable(reason::kNothingPlayable, "Nothing playable could be recovered: not one whole picture or sound sample was found in the file.");
    report.verdict = RepairReport::Verdict::Mended;
    return {std::move(report), input, std::move(remux.written)};
}

}  // namespace

RepairReport RepairInto(const std::filesystem::path& input, const std::optional<std::filesystem::path>& reference,
                        const std::filesystem::path& original, TempOutput& output, const RepairContext& context,
                        bool copyHealthy) {
    Mending mending = mend(input, reference, original, output, context, copyHealthy);
    RepairReport& report = mending.report;
    if (report.verdict == RepairReport::Verdict::Healthy) {
        report.tracksSeen = static_cast<int>(report.streams.size());
        return std::move(report);
    }
    VerifyMended(mending.model, output, report, context, std::move(mending.written));
    context.progress(100.0);
    return std::move(report);
}

}  // namespace zmtr
