#pragma once
#include <QFont>
#include <QString>

namespace platform {

// A font whose cell (ascent + descent) is `cellHeight` pixels, as the desktop's font requests
// with a positive height make them: of the whole pixel sizes, the one whose cell comes nearest.
// Weight on the 100..900 scale (400 normal).
QFont FontByCellHeight(const QString& face, int cellHeight, int weight = 400);

// The dialog templates' font ("MS Shell Dlg", 8 points) or the closest the system has.
QFont DialogFont();

}  // namespace platform
