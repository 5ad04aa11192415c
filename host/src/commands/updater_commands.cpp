#include "commands/updater_commands.hpp"

namespace murmika::commands {

CommandAnswer check_for_app_update(CommandContext&, const std::string&, const std::string&) {
    return CommandAnswer::failure("Bu komut henüz kullanılamıyor.");
}

std::optional<CommandAnswer> install_app_update(CommandContext&, const std::string&,
                                                const std::string&) {
    return CommandAnswer::failure("Bu komut henüz kullanılamıyor.");
}

}  // namespace murmika::commands
