#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

// The wizard's image push button: a normal picture, and a hover picture while the pointer rests
// on it. Both are drawn at the normal picture's size from the top-left corner. A button reached
// with the keyboard shows a focus ring around its picture's shape; one clicked with the mouse
// does not.
class CToolButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CToolButton(QWidget* parent = nullptr);

    // Loads both pictures (bitmap ids) and sizes the button to the normal one, keeping its
    // position. May be called again to replace both; the same id may serve for both.
    bool LoadImages(int nIDNormal, int nIDHover);

    // Gives the button its one tooltip, covering the button as it is now. A second call only
    // replaces the text. A null text does nothing.
    void SetTooltipText(const QString& text);

    // Where the focus ring lies: a rounded rectangle in the button's coordinates, around the
    // shape its pictures show. Without one the ring follows the button's edge.
    void SetFocusRing(const QRectF& ring, qreal radius);

    // The ring's colour, the artwork's blue.
    static const QColor kFocusRingColour;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Enter (either key) presses a focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetHover(bool hover);
    void PaintFocusRing(QPainter& painter) const;

    bool m_bHover = false;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    QPixmap m_bmpNormal;
    QPixmap m_bmpHover;
    // The tooltip's one tool: its rectangle is fixed when it is added.
    bool m_bToolAdded = false;
    QRect m_toolRect;
    QString m_strToolText;
    // The focus came by the keyboard (Tab, Shift+Tab, a shortcut), not by a click.
    bool m_bKeyboardFocus = false;
    QRectF m_focusRing;
    qreal m_focusRingRadius = 3;
};
