#pragma once
#include <QFont>
#include <QRect>

namespace platform {

// Converts dialog-template units to pixels from the dialog font's real metrics, as the desktop
// does: a horizontal unit is a quarter of the average character width, a vertical one an eighth
// of the character height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& dialogFont);
    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

}  // namespace platform
