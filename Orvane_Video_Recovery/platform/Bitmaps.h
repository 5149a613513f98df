#pragma once
#include <QIcon>
#include <QPixmap>

namespace platform {

// The program's bitmap `id` at its own size, rendered for a screen of `devicePixelRatio`
// (crisp on high-density screens). A null pixmap when there is no such bitmap.
QPixmap LoadBitmap(int id, qreal devicePixelRatio = 1.0);

// An icon made from bitmap `id` (the program icon).
QIcon LoadIcon(int id);

}  // namespace platform
