#pragma once
#include <QWidget>

// A grey veil over a part of a window that waits for another program: it shows that the part is
// not in charge meanwhile, and, lying on top, it keeps the pointer from the controls below, so
// that none lights up on hover. It covers its parent from when it is made until it is destroyed.
class CInactiveShade : public QWidget {
public:
    explicit CInactiveShade(QWidget* covered);

    // The veil: the page's white turns a mid grey, its pictures keep their shapes.
    static const QColor kVeil;

protected:
    void paintEvent(QPaintEvent* event) override;
};
