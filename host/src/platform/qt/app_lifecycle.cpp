#include "platform/qt/app_lifecycle.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>

#include "core/close_on_exec.hpp"
#include "core/host_log.hpp"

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
            // The new copy opens its own sockets (the remote-debugging port among them).
            if (!mark_descriptors_close_on_exec()) {
                log_warning("restart: some open descriptors may reach the new copy");
            }
            QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
            window_.allow_close();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

}  // namespace murmika::platform::qt
