#include "commands/tray_commands.hpp"

namespace murmika::commands {

CommandAnswer sync_tray_menu_state(CommandContext&, bool, const std::string&) {
    return CommandAnswer::failure("Bu komut henüz kullanılamıyor.");
}

}  // namespace murmika::commands
