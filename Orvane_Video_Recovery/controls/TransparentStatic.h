#pragma once
#include <QLabel>

class QPainter;

// A static text that stands directly on its parent's picture: black text, no background of its
// own. Because the label is not opaque, every repaint (a new text included) shows the parent's
// background under it first, so earlier texts leave nothing behind.
class CTransparentStatic : public QLabel {
    Q_OBJECT
public:
    explicit CTransparentStatic(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws a static control's text as the desktop draws it, in the painter's font and pen: aligned
// as the label says, tabs expanded, words wrapped, nothing painted behind it.
void DrawStaticText(QPainter& painter, const QLabel& label);
