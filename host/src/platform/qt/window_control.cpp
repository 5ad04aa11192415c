/*
 * Each call hands a lambda to on_main_thread with window_ as its target, so the widget is touched
 * only inside that lambda. The commands answer Ok whatever the window did; the queries pass back
 * the value the lambda read.
 */
#include "platform/qt/window_control.hpp"

#include "platform/qt/main_thread.hpp"

namespace murmika::platform::qt {

Result<Ok> QtWindowControl::show() {
    on_main_thread(&window_, [this] {
        window_.show();
        window_.raise();
    });
    return Ok{};
}

Result<Ok> QtWindowControl::hide() {
    on_main_thread(&window_, [this] { window_.hide(); });
    return Ok{};
}

Result<Ok> QtWindowControl::unminimize() {
    // Clears only the minimized bit, so a window that was maximized before it was minimized comes
    // back maximized.
    on_main_thread(
        &window_, [this] { window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized); });
    return Ok{};
}

Result<Ok> QtWindowControl::set_focus() {
    on_main_thread(&window_, [this] {
        window_.raise();
        window_.activateWindow();
    });
    return Ok{};
}

Result<bool> QtWindowControl::is_visible() {
    return on_main_thread(&window_, [this] { return window_.isVisible(); });
}

Result<bool> QtWindowControl::is_minimized() {
    return on_main_thread(&window_, [this] { return window_.isMinimized(); });
}

Result<bool> QtWindowControl::is_focused() {
    return on_main_thread(&window_, [this] { return window_.isActiveWindow(); });
}

}  // namespace murmika::platform::qt
