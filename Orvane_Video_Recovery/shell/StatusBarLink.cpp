#include "shell/StatusBarLink.h"

#include <QMouseEvent>

CStatusBarLink::CStatusBarLink(const QString& text, int commandId, QWidget* parent)
    : QLabel(text, parent), m_commandId(commandId) {
    setCursor(Qt::PointingHandCursor);
}

void CStatusBarLink::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    SetUnderlined(true);
}

void CStatusBarLink::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    SetUnderlined(false);
}

void CStatusBarLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked(m_commandId);
}

void CStatusBarLink::SetUnderlined(bool underlined) {
    QFont underlinedFont = font();
    underlinedFont.setUnderline(underlined);
    setFont(underlinedFont);
}
