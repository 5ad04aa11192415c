#pragma once

// The built-in bot: a bot account with a few slash commands that answer in the channel. It
// serves the servers it is a member of.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"

namespace murmika::bots {

inline constexpr std::string_view kBotUsername = "murmika-bot";
inline constexpr std::string_view kBotDisplayName = "Murmika Bot";

struct CommandOption {
    std::string name;
    bool required = false;
};

struct BotCommand {
    std::string id;
    std::string name;
    std::string description;
    std::vector<CommandOption> options;
};

const std::vector<BotCommand>& demo_bot_commands();

std::optional<std::string> find_bot_user(store::Database& db);
// Creates the bot account when missing; returns its id.
std::string ensure_bot_user(store::Database& db);

// What the bot answers to `/name arguments`, given the invoking user's display name. Throws
// ApiError with the messages.command_* codes for input it cannot take.
std::string answer_command(const BotCommand& command, std::string_view raw_input,
                           const std::string& invoker_name);

}  // namespace murmika::bots
