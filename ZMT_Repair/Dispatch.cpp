#include "Dispatch.h"

#include "CopyOrRemux.h"
#include "mp4/IndexRebuild.h"

namespace zmtr {
namespace {

namespace reason = repairprotocol::reason;

// An MP4/MOV without index is rebuilt with a model of the recording: the healthy recording of
// the same device given, else one found beside the original, else the parameter sets its
// pictures carry. Only when there is none does the reason say a reference would help.
RepairReport rebuildIndex(const std::filesystem::path& input, const std::optional<std::filesystem::path>& reference,
                          const std::filesystem::path& original, TempOutput& output, const RepairContext& context) {
    const std::optional<std::filesystem::path> healthy = reference ? reference : mp4::FindReference(input, original, output.output(), context);
    if (healthy) return mp4::RebuildIndex(input, *healthy, output, context);
    if (auto rebuilt = mp4::RebuildFromInbandSetUp(input, output, context)) return std::move(*rebuilt);
    throw Unrecoverable(
        reason::kNoIndex, "No index: the recording ends without its index (moov box), so no player can open it; a healthy "
        "recording from the same camera, given with --reference, would let the index be rebuilt.");
}

bool somethingPlayable(const RemuxResult& remux) { return remux.packetsKept > 0; }

}  // namespace

RepairReport RepairInto(const std::filesystem::path& input, const std::optional<std::filesystem::path>& reference,
                        const std::filesystem::path& original, TempOutput& output, const RepairContext& context,
                        bool copyHealthy) {
    std::error_code sizeError;
    if (std::filesystem::file_size(input, sizeError) == 0 && !sizeError)
        throw Unrecoverable(reason::kEmptyFile, "The file is empty: there is nothing in it to recover.");
    if (mp4::LacksIndex(input)) return rebuildIndex(input, reference, original, output, context);
    if (mp4::OwnIndexDoesNotFit(input)) return mp4::RebuildFromOwnIndex(input, output, context);

    RemuxResult remux = CopyOrRemux(input, output, context, copyHealthy);
    if (!remux.opened)
        throw Unrecoverable(reason::kNotMedia, "Nothing playable could be recovered: no video or sound that FFmpeg recognises was found in the file (" +
                            remux.openProblem + "). Is it a video file?");
    RepairReport report = std::move(remux.report);
    if (report.findings.empty()) {  // copied already, byte for byte, when asked to
        report.verdict = RepairReport::Verdict::Healthy;
        return report;
    }
    if (!remux.wroteOutput)
        throw Unrecoverable(reason::kCannotWriteFormat, "The file is damaged, but it cannot be written again: " + remux.muxerProblem + ".");
    if (!somethingPlayable(remux))
        throw Unrecoverable(reason::kNothingPlayable, "Nothing playable could be recovered: not one whole picture or sound sample was found in the file.");
    context.progress(100.0);
    report.verdict = RepairReport::Verdict::Mended;
    return report;
}

}  // namespace zmtr
