#pragma once
// Runs a function on the thread of `context` (the main thread for widgets) and returns its value.
// Called from the main thread it runs at once; from another thread the caller waits.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <optional>
#include <type_traits>

namespace murmika::platform::qt {

template <class Function>
auto on_main_thread(QObject* context, Function function) -> std::invoke_result_t<Function> {
    using Value = std::invoke_result_t<Function>;
    if (QThread::currentThread() == context->thread()) return function();
    if constexpr (std::is_void_v<Value>) {
        QMetaObject::invokeMethod(context, function, Qt::BlockingQueuedConnection);
    } else {
        std::optional<Value> value;
        QMetaObject::invokeMethod(
            context, [&value, &function] { value.emplace(function()); },
            Qt::BlockingQueuedConnection);
        return std::move(*value);
    }
}

}  // namespace murmika::platform::qt
