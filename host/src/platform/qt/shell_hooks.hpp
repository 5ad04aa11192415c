#pragma once
// Pieces the host's areas contribute to the shell: the save dialog and the tray (setup step).
#include <memory>

#include "commands/command_context.hpp"
#include "core/result.hpp"
#include "platform/save_dialog.hpp"

class QWidget;

namespace murmika::platform::qt {

class MainWindow;

std::unique_ptr<SaveDialog> make_save_dialog(MainWindow& window);

// The setup step after the main window exists: builds the tray menu, registers the tray-menu
// state in `context` and creates the tray icon. A failure ends the program.
Result<Ok> run_setup_step(MainWindow& window, commands::CommandContext& context);

}  // namespace murmika::platform::qt
