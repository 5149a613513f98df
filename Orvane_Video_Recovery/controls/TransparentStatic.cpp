#include "controls/TransparentStatic.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

CTransparentStatic::CTransparentStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);  // as DrawStaticText draws it
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CTransparentStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(QColor(0, 0, 0));
    DrawStaticText(painter, *this);
}

void DrawStaticText(QPainter& painter, const QLabel& label) {
    QTextOption option(label.alignment());
    // Text wraps at words where the static has room for more lines. A one-line static keeps its
    // line whole: the fonts here run a pixel or two wider than the desktop's, and a wrap would
    // hide the last word of texts that fit there.
    const bool oneLine = label.contentsRect().height() < 2 * QFontMetrics(painter.font()).height();
    option.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WordWrap);
    // The desktop's statics put a tab stop every eight average characters.
    option.setTabStopDistance(8 * QFontMetrics(painter.font()).averageCharWidth());
    painter.drawText(QRectF(label.contentsRect()), label.text(), option);
}
