/*
 * Passes the client's sign-in and presence state to the tray module and turns its result into a
 * command answer.
 */
#include "commands/tray_commands.hpp"

#include "tray/tray_menu_state.hpp"

namespace murmika::commands {

CommandAnswer sync_tray_menu_state(CommandContext& context, bool is_authenticated,
                                   const std::string& presence_preference) {
    // The context may carry no tray state; the command then answers with the tray's own update
    // error instead of dereferencing null.
    if (context.tray_menu_state == nullptr) {
        return CommandAnswer::failure(tray::kTrayUpdateFailed);
    }
    auto synced =
        tray::sync_tray_menu_state(*context.tray_menu_state, is_authenticated, presence_preference);
    if (!synced) return CommandAnswer::failure(synced.error());
    return CommandAnswer::success(nullptr);
}

}  // namespace murmika::commands
