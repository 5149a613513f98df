#include "controls/CustomEdit.h"

#include <QPainter>

void CCustomEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // The frame covers the outermost ring of pixels, where the style drew its border.
    QPainter painter(this);
    painter.setPen(QColor::fromRgb(kFrameColour));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
