#include "commands/link_commands.hpp"

namespace murmika::commands {

CommandAnswer open_external_url(CommandContext&, const std::string&) {
    return CommandAnswer::failure("Bu komut henüz kullanılamıyor.");
}

}  // namespace murmika::commands
