/*
 * Turns a label into a link that emits its command number when clicked while active; the receiver
 * decides what the number does.
 */
#include "shell/StatusBarLink.h"

#include <QMouseEvent>

CStatusBarLink::CStatusBarLink(const QString& text, int commandId, QWidget* parent)
    : QLabel(parent), m_commandId(commandId) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

void CStatusBarLink::SetActive(bool active) {
    m_bActive = active;
    if (active) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
    // No enter event comes if the pointer already rests on the label, so the underline is set here
    // too.
    SetUnderlined(active && underMouse());
}

void CStatusBarLink::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    SetUnderlined(m_bActive);
}

void CStatusBarLink::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    SetUnderlined(false);
}

void CStatusBarLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the label and released outside does not count as a click.
    if (m_bActive && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(m_commandId);
}

void CStatusBarLink::SetUnderlined(bool underlined) {
    QFont underlinedFont = font();
    underlinedFont.setUnderline(underlined);
    setFont(underlinedFont);
}
