#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace platform {

// The program's bitmap `id` at its own size, rendered for a screen of `devicePixelRatio`
// (crisp on high-density screens). A null pixmap when there is no such bitmap.
QPixmap LoadBitmap(int id, qreal devicePixelRatio = 1.0);

// The bitmap's size in device-independent pixels; empty when unknown.
QSize BitmapSize(int id);

// An icon made from bitmap `id` (the program icon).
QIcon LoadIcon(int id);

}  // namespace platform
