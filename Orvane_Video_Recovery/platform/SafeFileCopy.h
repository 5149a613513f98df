#pragma once
// The save's copy: the target is either the old file, whole, or the complete new copy, also
// after a crash or a kill.
#include "platform/BlockCopy.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

enum class SaveOutcome { Saved, Stopped, Failed };

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Failed;
    int error = 0;  // why it failed: the system's error number, 0 when the system gave none
};

// Copies `source` to `target`, replacing an existing target. The bytes go to a temporary file in
// the target's folder (".orvane-save-" and 8 letters or digits; any such file left there by an
// earlier run is removed first), written behind in windows of 8 MiB, synced, renamed over the
// target, and the folder synced. The copy gets `permissions` (the source's own permission bits
// when none are given) less the umask, as cp gives them. Stopped or failed, it leaves an
// existing target as it was and no file behind. `copied`, when given, hears after each stretch
// how many bytes are written and the source's size (0 when it has none, as a pipe).
using CopiedBytes = std::function<void(std::uint64_t written, std::int64_t size)>;
SaveResult SafeFileCopy(const QString& source, const QString& target, CopyControl& control,
                        std::optional<int> permissions = std::nullopt, const CopiedBytes& copied = {});

// Whether `fileName` is the name of such a temporary file.
bool IsSaveTemporaryName(const QString& fileName);

}  // namespace platform
