#pragma once
#include <QString>

class QFontMetrics;

namespace platform {

// `path` as it fits into `width` pixels on one line: whole when it fits, else with the middle of
// its folders elided so that the file name stays whole; only a name too long on its own is
// elided in its own middle.
QString CompactPath(const QString& path, const QFontMetrics& metrics, int width);

// A tooltip that shows `text` literally, whatever markup it looks like; empty for empty text.
QString PlainToolTip(const QString& text);

}  // namespace platform
