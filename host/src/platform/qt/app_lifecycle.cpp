#include "platform/qt/app_lifecycle.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>

namespace murmika::platform::qt {

void QtAppLifecycle::quit(int status) {
    QMetaObject::invokeMethod(
        &window_,
        [this, status] {
            window_.allow_close();
            QCoreApplication::exit(status);
        },
        Qt::QueuedConnection);
}

void QtAppLifecycle::restart() {
    QMetaObject::invokeMethod(
        &window_,
        [this] {
            // The new copy must not find this one still answering and hand over to it.
            instance_.release();
            QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
            window_.allow_close();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

}  // namespace murmika::platform::qt
