#include "platform/Fonts.h"

#include <QFontMetrics>
#include <QStringList>

namespace platform {

QFont FontByCellHeight(const QString& face, int cellHeight, int weight) {
    QFont font(face);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    // Start at the cell height and shrink the em until the cell fits.
    for (int pixels = cellHeight; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (metrics.ascent() + metrics.descent() <= cellHeight) break;
    }
    return font;
}

QFont DialogFont() {
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"),
                               QStringList{QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setPointSize(8);
    return font;
}

}  // namespace platform
