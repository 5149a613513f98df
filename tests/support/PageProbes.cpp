#include "PageProbes.h"
#include "platform/Bitmaps.h"

#include <QApplication>
#include <cstdlib>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

QImage Grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QImage Bitmap(int id) { return platform::LoadBitmap(id, 1.0).toImage().convertToFormat(QImage::Format_RGB32); }

bool SamePicture(const QImage& shown, const QImage& expected) {
    constexpr int kTolerance = 8;
    if (shown.size() != expected.size()) return false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > kTolerance || std::abs(qGreen(a) - qGreen(b)) > kTolerance ||
                std::abs(qBlue(a) - qBlue(b)) > kTolerance)
                return false;
        }
    return true;
}

QString TooltipAt(QWidget* widget, QPoint pos) {
    // A hidden tip fades out on a timer; the probe wants to see only what this event shows.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QStringLiteral("qtooltip_label")) window->hide();
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QCoreApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
