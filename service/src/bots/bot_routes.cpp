/*
 * Lists the bot's slash commands for a server and runs one of them in a channel. Both routes
 * depend on the bot being a member of that server: without it the list is empty and running a
 * command ends in 404. A run goes from the access check through the nonce and input checks to
 * answer_command(), whose text is posted as a message by the bot. The HTTP response has no body,
 * so the answer is found only in that message.
 */
#include "bots/bot_routes.hpp"

#include "bots/demo_bot.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "messages/message_input.hpp"
#include "messages/message_posting.hpp"
#include "messages/send_nonces.hpp"
#include "servers/server_access.hpp"

namespace murmika::bots {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;

namespace {

constexpr std::size_t kMaxRawInput = 2000;

// The bot's id when it is a member of the server.
std::optional<std::string> bot_in_server(store::Database& db, const std::string& server_id) {
    // A missing bot account and a bot outside the server give the same empty result, so callers
    // have one case to handle.
    const auto bot = find_bot_user(db);
    if (!bot || !servers::is_member(db, server_id, *bot)) return std::nullopt;
    return bot;
}

}  // namespace

void register_bot_routes(http::Router& router, servers::CommunityContext& c) {
    router.get("/api/servers/{serverId}/commands", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        nlohmann::json list = nlohmann::json::array();
        if (!bot_in_server(c.db, access.server.id)) return Response::json(list);
        for (const auto& command : demo_bot_commands()) {
            nlohmann::json options = nlohmann::json::array();
            for (const auto& o : command.options)
                options.push_back({{"name", o.name}, {"required", o.required}});
            list.push_back({{"id", command.id},
                            {"name", command.name},
                            {"description", command.description},
                            {"botDisplayName", std::string(kBotDisplayName)},
                            {"botAvatarUrl", nullptr},
                            {"options", options}});
        }
        return Response::json(list);
    });

    router.post("/api/channels/{channelId}/interactions/commands", [&c](Request& r) {
        // The permission checked is that of the user who runs the command, although the message is
        // posted in the bot's name.
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::SendMessages});
        const auto body = http::json_object_body(r);
        const auto nonce = messages::send_nonce_from(body, r.user_id, access.channel.id);
        // A repeated request with the same nonce stops here, before the command runs, so a retry
        // of "/roll" does not roll a second time. This works because the nonce is stored with the
        // answer below; a request without one runs each time.
        if (nonce && messages::message_for_nonce(c.db, messages::kChannelMessages, *nonce)) {
            return Response::no_content();  // answered already
        }
        const auto command_id = http::optional_string(body, "commandId");
        if (!command_id || command_id->empty()) {
            throw ApiError::bad_request("messages.command_selection_required", "Choose a command.");
        }
        const auto raw_input = http::optional_string(body, "rawInput").value_or("");
        // size() counts bytes, not characters: 1000 two-byte letters just fit.
        if (raw_input.size() > kMaxRawInput) {
            throw ApiError::bad_request("messages.command_format_invalid",
                                        "The command is too long.");
        }
        const auto bot = bot_in_server(c.db, access.channel.server_id);
        const auto& commands = demo_bot_commands();
        const auto command = std::find_if(commands.begin(), commands.end(),
                                          [&](const BotCommand& x) { return x.id == *command_id; });
        // Tested together before either is dereferenced; the caller cannot tell an absent bot from
        // an unknown command id.
        if (!bot || command == commands.end()) {
            throw ApiError::not_found("messages.command_target_not_found", "Unknown command.");
        }
        auto name = c.db.prepare("SELECT display_name FROM users WHERE id = ?");
        name.bind_all(r.user_id);
        const auto invoker = name.step() ? name.text(0) : std::string();
        messages::NewMessage answer;
        answer.author_id = *bot;
        answer.content = answer_command(*command, raw_input, invoker);
        answer.nonce = nonce;
        messages::post_message(c, access.channel, answer);
        return Response::no_content();
    });
}

}  // namespace murmika::bots
