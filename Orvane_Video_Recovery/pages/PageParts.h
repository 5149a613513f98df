#pragma once
// What both wizard pages make and draw the same way.
#include <QString>

class CToolButton;
class QFont;
class QLabel;
class QWidget;

// Paints bitmap `bitmapId` unscaled from the page's top-left corner; where the page is larger
// than the picture it is white.
void PaintPageBackground(QWidget* page, int bitmapId);

// Gives a control of the page the white background the page gives its static texts (and its
// read-only box). Such a control paints all of itself, so its repaints leave the page alone.
void UsePageStaticBackground(QWidget* control);

// A static text of the page: plain text, left-aligned, wrapping at word boundaries, on white.
QLabel* MakePageStatic(QWidget* page, int id, const QString& text, const QFont& font);
// The same for a label the page has made (of a class of its own).
QLabel* SetUpPageStatic(QLabel* label, int id, const QString& text, const QFont& font);

// A tool button of the page with its window text, pictures and tooltip.
CToolButton* MakePageButton(QWidget* page, int id, const QString& text, int normalImage, int hoverImage,
                            const QString& tooltip);
