#pragma once
#include <QString>

// Copies `source` to `target`, replacing an existing target. The bytes go to a temporary file
// beside the target first, which then takes the target's name: a copy that fails leaves an
// existing target as it was and no partial file behind. True when the whole copy is in place.
bool SafeFileCopy(const QString& source, const QString& target);
