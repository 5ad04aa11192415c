#include "commands/transfer_commands.hpp"

namespace murmika::commands {

CommandAnswer download_attachment_to_path(CommandContext&, const std::string&, const std::string&) {
    return CommandAnswer::failure("Bu komut henüz kullanılamıyor.");
}

CommandAnswer upload_presigned_post(CommandContext&, const std::string&,
                                    const std::map<std::string, std::string>&, const std::string&,
                                    const Bytes&) {
    return CommandAnswer::failure("Bu komut henüz kullanılamıyor.");
}

}  // namespace murmika::commands
