/*
 * Renders the program's SVG artwork into pixmaps and icons, giving a null one for an unknown id.
 */
#include "platform/Bitmaps.h"
#include "resources/Artwork.h"

#include <QPainter>
#include <QSvgRenderer>

namespace platform {

QPixmap LoadBitmap(int id, qreal devicePixelRatio) {
    const ArtworkEntry* entry = FindArtwork(id);
    if (!entry) return {};
    QSvgRenderer renderer(QString::fromLatin1(entry->resourcePath));
    if (!renderer.isValid()) return {};
    // Sized in device pixels: a 100x40 entry at ratio 1.5 becomes 150x60, and the ratio set below
    // makes it draw as 100x40 again.
    QPixmap pixmap(entry->size * devicePixelRatio);
    pixmap.fill(Qt::white);  // the bitmaps are opaque, like 24-bit pictures
    {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon LoadIcon(int id) {
    const ArtworkEntry* entry = FindArtwork(id);
    return entry ? QIcon(QString::fromLatin1(entry->resourcePath)) : QIcon();
}

}  // namespace platform
