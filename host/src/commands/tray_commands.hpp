#pragma once
// Mirroring the client's sign-in and presence state into the tray menu. Runs on the main thread.
#include <string>

#include "commands/command_answer.hpp"
#include "commands/command_context.hpp"

namespace murmika::commands {

// Result: null.
CommandAnswer sync_tray_menu_state(CommandContext& context, bool is_authenticated,
                                   const std::string& presence_preference);

}  // namespace murmika::commands
