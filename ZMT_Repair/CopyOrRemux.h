#pragma once
#include "TolerantRemux.h"

namespace zmtr {

// Writes only what is needed, in the fewest passes: a file whose container already shows damage,
// or whose probing met some, is remuxed at once; any other is judged (read as the remux reads it, written nowhere) while
// the kernel copies it into `output` beside. Sound, that copy is the output (the findings are
// empty); damaged, the copy stops and the file is remuxed after all. Without `copySound` a
// sound file is only judged, and nothing is written. Throws RepairIoError, RepairStopped.
RemuxResult CopyOrRemux(const std::filesystem::path& input, TempOutput& output, const RepairContext& context,
                        bool copySound = true);

}  // namespace zmtr
