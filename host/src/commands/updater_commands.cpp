/*
 * Wraps the updater module as two commands that differ in how they end: a check answers either
 * way, while an install answers only on failure. Both take the environment of the running
 * application from the updater module.
 */
#include "commands/updater_commands.hpp"

#include "updater/update_flow.hpp"

namespace murmika::commands {

CommandAnswer check_for_app_update(CommandContext&, const std::string& manifest_url,
                                   const std::string& public_key) {
    auto info = updater::check_for_app_update(manifest_url, public_key,
                                              updater::running_application_environment());
    if (!info) return CommandAnswer::failure(info.error());
    return CommandAnswer::success(std::move(*info));
}

std::optional<CommandAnswer> install_app_update(CommandContext& context,
                                                const std::string& manifest_url,
                                                const std::string& public_key) {
    // The restart is handed over as a callback, so the update flow decides when it runs. The
    // lambda holds context by reference, so context must outlive its use.
    auto installed = updater::install_app_update(
        manifest_url, public_key, updater::running_application_environment(), context.events,
        [&context] { context.lifecycle.restart(); });
    if (!installed) return CommandAnswer::failure(installed.error());
    // The application is restarting; the page goes away with this process.
    return std::nullopt;
}

}  // namespace murmika::commands
