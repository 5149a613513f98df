#include "platform/Fonts.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>

namespace platform {

QString PageFace() { return QStringLiteral("Open Sans"); }

QFont FontByCellHeight(const QString& face, int cellHeight, int weight) {
    QFont font(face);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    // As the desktop does: the cell maps to an em through the face's own ascent and descent, and
    // the em is rounded to whole pixels (the font engine renders whole pixel sizes only).
    constexpr int kReferenceEm = 1000;
    font.setPixelSize(kReferenceEm);
    const QFontMetricsF reference(font);
    const qreal cellPerEm = (reference.ascent() + reference.descent()) / kReferenceEm;
    font.setPixelSize(std::max(1, qRound(cellHeight / cellPerEm)));
    return font;
}

QFont DialogFont() {
    QFont font(PageFace());
    font.setPointSize(8);
    return font;
}

QFont DialogTemplateFont() {
    // Tahoma where it exists; DejaVu Sans Condensed at 8 points has the same dialog base units
    // (6 x 13 pixels), so the templates come out at the desktop's own pixel sizes.
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"),
                               QStringList{QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setPointSize(8);
    return font;
}

void UsePageFaceEverywhere() {
    QFont font = QApplication::font();
    font.setFamily(PageFace());
    // Without a class name this also drops the desktop theme's fonts for menus, tooltips and boxes.
    QApplication::setFont(font);
}

}  // namespace platform
