#pragma once
// Looking at widgets as a person would: their pixels and the tooltip they show.
#include <QImage>
#include <QString>

class QWidget;

// The widget as it paints itself now.
QImage Grab(QWidget* widget);

// The pixel picture of bitmap `id` at 1x.
QImage Bitmap(int id);

// Whether two pictures show the same: equal sizes, and no colour channel further apart than the
// text renderer's own variation between two renderings of the same picture.
bool SamePicture(const QImage& shown, const QImage& expected);

// What the widget's tooltip says when the pointer rests at `pos` (empty when none shows).
QString TooltipAt(QWidget* widget, QPoint pos);
