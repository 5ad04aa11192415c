#pragma once
// Checking for and installing application updates.
#include <optional>
#include <string>

#include "commands/command_answer.hpp"
#include "commands/command_context.hpp"

namespace murmika::commands {

// Result: an AppUpdateInfo object, or null when no newer release exists.
CommandAnswer check_for_app_update(CommandContext& context, const std::string& manifest_url,
                                   const std::string& public_key);

// No answer (std::nullopt) once the update is installed: the application restarts instead.
std::optional<CommandAnswer> install_app_update(CommandContext& context,
                                                const std::string& manifest_url,
                                                const std::string& public_key);

}  // namespace murmika::commands
