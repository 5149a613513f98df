#include "controls/ToolButton.h"
#include "platform/Bitmaps.h"
#include "platform/TextFitting.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

const QColor CToolButton::kFocusRingColour(0, 117, 255);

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
    if (hasFocus() && m_bKeyboardFocus) PaintFocusRing(painter);
}

void CToolButton::SetFocusRing(const QRectF& ring, qreal radius) {
    m_focusRing = ring;
    m_focusRingRadius = radius;
    update();
}

// Two pixels of blue with a white line inside, so the ring also shows on a blue picture.
void CToolButton::PaintFocusRing(QPainter& painter) const {
    const QRectF ring = m_focusRing.isEmpty() ? QRectF(rect()).adjusted(1, 1, -1, -1) : m_focusRing;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRoundedRect(ring.adjusted(1.5, 1.5, -1.5, -1.5), m_focusRingRadius - 1.5, m_focusRingRadius - 1.5);
    painter.setPen(QPen(kFocusRingColour, 2));
    painter.drawRoundedRect(ring, m_focusRingRadius, m_focusRingRadius);
}

void CToolButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_bKeyboardFocus = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;  // the focus comes back as it was
    default:
        m_bKeyboardFocus = false;
    }
    update();
}

void CToolButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void CToolButton::mousePressEvent(QMouseEvent* event) {
    m_bKeyboardFocus = false;  // a click on a button that has the focus already ends its ring
    QAbstractButton::mousePressEvent(event);
    update();
}

void CToolButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || event->modifiers() & ~Qt::KeypadModifier) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat()) click();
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
        QToolTip::showText(help->globalPos(), platform::PlainToolTip(m_strToolText), this, m_toolRect);
    else
        QToolTip::hideText();
    return true;
}
