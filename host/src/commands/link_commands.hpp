#pragma once
// Opening links in the user's browser.
#include <string>

#include "commands/command_answer.hpp"
#include "commands/command_context.hpp"

namespace murmika::commands {

// Result: null.
CommandAnswer open_external_url(CommandContext& context, const std::string& url);

}  // namespace murmika::commands
