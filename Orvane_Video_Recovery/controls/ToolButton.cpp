#include "controls/ToolButton.h"
#include "platform/Bitmaps.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

CToolButton::CToolButton(QWidget* parent) : QAbstractButton(parent) {
    // White, like the pages, where no picture lies (beside the pressed face, beyond the picture).
    // An opaque button also repaints alone, never the page below it.
    QPalette white = palette();
    white.setColor(backgroundRole(), Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
}

bool CToolButton::LoadImages(int nIDNormal, int nIDHover) {
    m_bmpNormal = platform::LoadBitmap(nIDNormal, devicePixelRatioF());
    m_bmpHover = platform::LoadBitmap(nIDHover, devicePixelRatioF());
    const QSize size = m_bmpNormal.deviceIndependentSize().toSize();
    m_nImageWidth = size.width();
    m_nImageHeight = size.height();
    resize(size);
    raise();
    update();
    return true;
}

void CToolButton::SetTooltipText(const QString& text) {
    if (text.isNull()) return;
    if (!m_bToolAdded) {
        m_bToolAdded = true;
        m_toolRect = rect();
    }
    m_strToolText = text;
}

void CToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Pressed: the hover picture one pixel down and right, still cut to the normal picture's size.
    const bool pressed = isDown();
    const QPixmap& picture = pressed || m_bHover ? m_bmpHover : m_bmpNormal;
    const QPoint origin = pressed ? QPoint(1, 1) : QPoint(0, 0);
    const qreal ratio = picture.devicePixelRatio();
    painter.setClipRect(0, 0, m_nImageWidth, m_nImageHeight);
    painter.drawPixmap(QRectF(origin, QSizeF(m_nImageWidth, m_nImageHeight)), picture,
                       QRectF(0, 0, m_nImageWidth * ratio, m_nImageHeight * ratio));
}

void CToolButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    SetHover(true);
}

void CToolButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    SetHover(false);
}

void CToolButton::SetHover(bool hover) {
    m_bHover = hover;
    update();
}

bool CToolButton::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QAbstractButton::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (m_bToolAdded && m_toolRect.contains(help->pos()))
        QToolTip::showText(help->globalPos(), m_strToolText, this, m_toolRect);
    else
        QToolTip::hideText();
    return true;
}
