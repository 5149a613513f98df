#pragma once
#include "MendedMeasure.h"
#include "RecordingShape.h"
#include "RepairTypes.h"
#include "TempOutput.h"

#include <filesystem>
#include <optional>

namespace zmtr {

// "Mended" is a promise: the written file must hold every track the recording shows, or a
// finding names each one left out; its pictures and sound end within a second of each other
// (or of how far apart the recording's own ends are) unless a finding says the data was cut or
// damaged; inside the file, the sound beside each run of pictures keeps its lead within the
// interleaving's own play; its picture rate is plausible and the recording's own (unless the sound timed it);
// and its pictures decode at its start, middle and end. Throws Unrecoverable with the reason
// when one does not hold. Sets the report's tracksSeen.
void CheckMended(const std::optional<RecordingShape>& recording, const MendedMeasure& written, RepairReport& report);

// The check on what a strategy wrote into `output`, against what `model` shows: the input
// itself, or the file its index was rebuilt with (nothing when neither can be read). The
// output is opened again and its tracks counted; its packets are read back unless the writer
// tallied them as it wrote them (`measured`).
void VerifyMended(const std::optional<std::filesystem::path>& model, TempOutput& output, RepairReport& report,
                  const RepairContext& context, std::optional<PacketTally> measured = std::nullopt);

}  // namespace zmtr
