/*
 * Draws a label as an underlined link in the normal or visited colour, and opens its target when
 * the left button is released on it.
 */
#include "controls/StaticLink.h"
#include "controls/TransparentStatic.h"
#include "platform/AddressOpener.h"

#include <QMouseEvent>
#include <QPainter>

CStaticLink::CStaticLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);  // as DrawStaticText draws it
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CStaticLink::paintEvent(QPaintEvent*) {
    if (!m_fontUnderline) {
        QFont underlined = font();
        underlined.setUnderline(true);
        m_fontUnderline = underlined;
    }
    QPainter painter(this);
    painter.setFont(*m_fontUnderline);
    painter.setPen(m_bVisited ? m_clrVisited : m_clrNormal);
    DrawStaticText(painter, *this);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release after dragging off the link opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) OnClicked();
}

void CStaticLink::OnClicked() {
    // The text is stored as the target, so changing the label later does not change what a click
    // opens.
    if (m_strTarget.isEmpty()) m_strTarget = text();
    if (platform::OpenAddress(m_strTarget)) {
        m_bVisited = true;
        update();
    } else {
        platform::Beep();
    }
}
