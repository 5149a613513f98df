#pragma once
#include "MendedMeasure.h"
#include "RepairTypes.h"
#include "TempOutput.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zmtr {

struct RemuxResult {
    RepairReport report;       // verdict left as Mended; findings empty when nothing was wrong
    bool opened = false;       // libavformat recognised the input and found streams in it
    std::string openProblem;   // why not, when it did not
    bool wroteOutput = false;  // false when the muxer could not take the streams
    std::string muxerProblem;  // why not, when it could not
    bool remuxed = false;  // the pass was a remux into the output, not only a judging
    std::int64_t packetsKept = 0;
    // The packets that went into the written file, as the muxer took them; none when nothing
    // was written.
    std::optional<PacketTally> written;
};

// One pass over the input that both examines it and writes it again: every stream copied
// into the same kind of container, packets that are not whole dropped, timestamps made
// monotonic, reading continued past errors. The findings say what was wrong. Throws
// RepairIoError, RepairStopped.
RemuxResult TolerantRemux(const std::filesystem::path& input, TempOutput& output, const RepairContext& context);

// The same reading, written nowhere, ended at the first sign of damage: no findings when the
// input is sound; `beforePackets` is called once before the packets are read. Damage that shows
// before them (in the container's structures, or while the input is probed) needs no second
// opening of the input: the remux is written into `output` at once, from the same one, and the
// result is TolerantRemux's, `remuxed` set.
RemuxResult JudgeInput(const std::filesystem::path& input, TempOutput& output, const RepairContext& context,
                       const std::function<void()>& beforePackets = {});

}  // namespace zmtr
