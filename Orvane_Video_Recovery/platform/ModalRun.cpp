#include "platform/ModalRun.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>

namespace platform {
namespace {

QWidget* topmostWindow(QWidget* below) {
    if (QWidget* dialog = QApplication::activeModalWidget()) return dialog;
    for (QWidget* widget = below; widget; widget = widget->parentWidget())
        if (widget->window()->isVisible()) return widget->window();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<QMainWindow*>(window)) return window;
    return nullptr;
}

}  // namespace

int RunModal(QDialog& dialog) {
    const int result = dialog.exec();
    // Queued: a box that closes inside a dialog's handler may take that dialog with it, and the
    // window that is topmost is only known once that handler has run.
    QMetaObject::invokeMethod(
        qApp,
        [below = QPointer<QWidget>(dialog.parentWidget())] {
            if (QWidget* window = topmostWindow(below)) window->activateWindow();
        },
        Qt::QueuedConnection);
    return result;
}

}  // namespace platform
