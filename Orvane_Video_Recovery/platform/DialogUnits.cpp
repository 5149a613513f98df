/*
 * Measures the font once in the constructor and scales every later conversion from those two base
 * values.
 */
#include "platform/DialogUnits.h"

#include <QFontMetrics>

namespace platform {
namespace {
// Rounds to nearest, halves away from zero, on a 64-bit product that cannot overflow: 7 units at
// base 6 give (42 + 2) / 4 = 11.
int mulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}
}  // namespace

DialogUnits::DialogUnits(const QFont& dialogFont) {
    const QFontMetrics metrics(dialogFont);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::X(int units) const { return mulDiv(units, m_baseX, 4); }
int DialogUnits::Y(int units) const { return mulDiv(units, m_baseY, 8); }
QRect DialogUnits::Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }
QSize DialogUnits::Size(int width, int height) const { return {X(width), Y(height)}; }

}  // namespace platform
