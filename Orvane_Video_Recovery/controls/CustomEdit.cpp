#include "controls/CustomEdit.h"
#include "controls/ToolButton.h"

#include <QPainter>

void CCustomEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // The frame covers the outermost ring of pixels, where the style drew its border.
    QPainter painter(this);
    painter.setPen(QColor::fromRgb(kFrameColour));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Inside the frame, the focus shows as the buttons show it: two pixels of the ring's blue.
    if (hasFocus()) {
        painter.setPen(QPen(CToolButton::kFocusRingColour, 2));
        painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
}
