/*
 * Sizes a child widget once to its parent's rectangle, raises it and paints it with translucent
 * grey.
 */
#include "controls/InactiveShade.h"

#include <QPainter>

const QColor CInactiveShade::kVeil(64, 64, 64, 96);

CInactiveShade::CInactiveShade(QWidget* covered) : QWidget(covered) {
    setGeometry(covered->rect());
    raise();
    show();
}

void CInactiveShade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kVeil);
}
