/*
 * Holds the bot's fixed command list, finds or creates its account, and turns a typed line into
 * the text of an answer. answer_command() first checks that the line starts with the chosen
 * command's name and then branches on that name, so an entry added to the list needs a branch
 * there as well. Input it cannot take leaves as an ApiError.
 */
#include "bots/demo_bot.hpp"

#include <sodium.h>

#include <charconv>

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "users/user_repository.hpp"

namespace murmika::bots {

using http::ApiError;

namespace {

constexpr std::int64_t kDefaultSides = 6;
constexpr std::int64_t kMaxSides = 1000;

[[noreturn]] void invalid(const std::string& message) {
    throw ApiError::bad_request("messages.command_validation_failed", message);
}

}  // namespace

const std::vector<BotCommand>& demo_bot_commands() {
    // Built once, on the first call, and alive until the program ends, so callers may keep
    // references and iterators into it.
    static const std::vector<BotCommand> commands = {
        {"murmika-bot.ping", "ping", "Checks that the bot is listening.", {}},
        {"murmika-bot.roll",
         "roll",
         "Rolls a die (6 sides unless you give a number).",
         {{"sides", false}}},
        {"murmika-bot.echo", "echo", "Repeats your text.", {{"text", true}}},
    };
    return commands;
}

std::optional<std::string> find_bot_user(store::Database& db) {
    // The is_bot test keeps an ordinary account with this username from being taken for the bot.
    auto s = db.prepare("SELECT id FROM users WHERE username = ? AND is_bot = 1");
    s.bind_all(std::string(kBotUsername));
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

std::string ensure_bot_user(store::Database& db) {
    if (auto id = find_bot_user(db)) return *id;
    users::UserRepository repository(db);
    users::NewUser bot;
    bot.username = std::string(kBotUsername);
    bot.email = std::string(kBotUsername) + "@bots.invalid";
    bot.display_name = std::string(kBotDisplayName);
    bot.is_bot = true;
    return repository.create(bot).id;
}

std::string answer_command(const BotCommand& command, std::string_view raw_input,
                           const std::string& invoker_name) {
    const auto input = http::trim(raw_input);
    const auto prefix = "/" + command.name;
    // The name must be the whole first word: "/roll" and "/roll 20" pass, while "/rolls" has an
    // "s" where a space is needed. The size test guards the index when nothing follows the name.
    if (input.rfind(prefix, 0) != 0 ||
        (input.size() > prefix.size() && input[prefix.size()] != ' ')) {
        throw ApiError::bad_request("messages.command_name_mismatch",
                                    "The input does not start with the command's name.");
    }
    const auto arguments = http::trim(std::string_view(input).substr(prefix.size()));

    if (command.name == "ping") return "Pong! 🏓";
    if (command.name == "echo") {
        if (arguments.empty()) invalid("Give the text to repeat.");
        return arguments;
    }
    if (command.name == "roll") {
        std::int64_t sides = kDefaultSides;
        if (!arguments.empty()) {
            const auto [end, ec] =
                std::from_chars(arguments.data(), arguments.data() + arguments.size(), sides);
            // The whole argument must be one number: "6x" and "2 3" stop before the end, and a
            // value too large for 64 bits sets ec.
            if (ec != std::errc() || end != arguments.data() + arguments.size() || sides < 2 ||
                sides > kMaxSides) {
                invalid("Give a number of sides from 2 to 1000.");
            }
        }
        // randombytes_uniform(6) gives 0 to 5 with equal chances, and adding 1 makes it 1 to 6.
        // The range check above keeps the cast from losing anything.
        const auto rolled = 1 + randombytes_uniform(static_cast<std::uint32_t>(sides));
        return "🎲 " + invoker_name + " rolled " + std::to_string(rolled) + " (1–" +
               std::to_string(sides) + ")";
    }
    throw ApiError::not_found("messages.command_target_not_found", "Unknown command.");
}

}  // namespace murmika::bots
