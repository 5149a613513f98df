#pragma once
#include <QLineEdit>

// An edit box whose one-pixel frame is drawn in the program's blue instead of the style's colour;
// with the keyboard's focus a ring like the buttons' lies inside it.
class CCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    static constexpr QRgb kFrameColour = 0xFF1D75BD;  // RGB(29, 117, 189)

protected:
    void paintEvent(QPaintEvent* event) override;
};
