#include "platform/qt/shell_hooks.hpp"

#include <QApplication>

#include "platform/qt/main_window.hpp"
#include "platform/qt/save_dialog.hpp"
#include "platform/qt/tray_icon.hpp"

namespace murmika::platform::qt {

std::unique_ptr<SaveDialog> make_save_dialog(MainWindow& window) {
    return std::make_unique<QtSaveDialog>(window);
}

Result<Ok> run_setup_step(MainWindow&, commands::CommandContext& context) {
    // Qt remembers the program's path on first request. Ask now: after an update has been
    // installed, the running program's old location no longer exists, and the restart needs
    // the path the application was started from.
    static_cast<void>(QCoreApplication::applicationFilePath());

    // Lives until the process ends (the application object owns it).
    auto* tray_icon = new TrayIcon(context, QApplication::instance());
    context.tray_menu_state = &tray_icon->menu_state();
    return Ok{};
}

}  // namespace murmika::platform::qt
