#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <QRect>
#include <QString>

// The wizard's image push button: a normal picture, and a hover picture while the pointer rests
// on it. Both are drawn at the normal picture's size from the top-left corner; nothing else is
// drawn (no background, no focus rectangle).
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void SetHover(bool hover);

    bool m_bHover = false;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    QPixmap m_bmpNormal;
    QPixmap m_bmpHover;
    // The tooltip's one tool: its rectangle is fixed when it is added.
    bool m_bToolAdded = false;
    QRect m_toolRect;
    QString m_strToolText;
};
