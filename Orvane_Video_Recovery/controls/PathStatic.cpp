/*
 * Keeps the full path and refits its shortened form to the label's current width.
 */
#include "controls/PathStatic.h"
#include "platform/TextFitting.h"

#include <QResizeEvent>

CPathStatic::CPathStatic(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void CPathStatic::SetPath(const QString& path) {
    m_path = path;
    setToolTip(platform::PlainToolTip(path));
    ShowPathAtWidth();
}

void CPathStatic::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // With no path set, fitting would replace a text given through setText with an empty one.
    if (!m_path.isEmpty()) ShowPathAtWidth();
}

void CPathStatic::ShowPathAtWidth() {
    const int room = contentsRect().width() - 2 * margin();
    QLabel::setText(platform::CompactPath(m_path, fontMetrics(), room));
}
