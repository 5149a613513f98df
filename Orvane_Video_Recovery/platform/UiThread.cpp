/*
 * Runs work on the thread that owns the application object, whichever thread asks.
 */
#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace platform {

bool IsUiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void CallOnUiThread(const std::function<void()>& work) {
    // A blocking queued call to one's own thread would deadlock.
    if (IsUiThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

}  // namespace platform
