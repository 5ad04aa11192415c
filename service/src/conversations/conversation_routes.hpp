#pragma once

// /api/conversations: direct and group conversations, their members, names and messages. Only
// members see a conversation; everyone else gets 404 for every route.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "conversations/conversation_access.hpp"
#include "http/router.hpp"
#include "hub/hub.hpp"
#include "messages/send_nonces.hpp"
#include "servers/community_context.hpp"

namespace murmika::conversations {

void register_conversation_routes(http::Router& router, servers::CommunityContext& c);
void register_conversation_message_routes(http::Router& router, servers::CommunityContext& c);
// "JoinConversation", "LeaveConversation" and "StartConversationTyping", members only.
void register_conversation_hub_methods(hub::Hub& hub, servers::CommunityContext& c);

struct DirectConversation {
    std::string id;
    bool created = false;
};

// Why a direct conversation could not be opened: a block on either side, or the other person
// takes direct messages from friends only.
enum class DirectRefusal { Blocked, FriendsOnly };

// The direct conversation of two people, opened (and announced) when they have none yet. An
// existing one is answered whatever changed since; writing into it is checked on posting.
std::variant<DirectConversation, DirectRefusal> open_direct_conversation(
    servers::CommunityContext& c, const std::string& me, const std::string& other);

// Stores a message by `author_id` in the conversation, announces it to the members and notifies
// them; answers the message record as the author sees it. The caller has checked that the author
// may write there, and that the nonce, when given, is not a replay.
nlohmann::json post_conversation_message(
    servers::CommunityContext& c, const ConversationRow& row, const std::string& author_id,
    const std::string& content, const std::optional<std::string>& reply_to = std::nullopt,
    const std::optional<nlohmann::json>& preview = std::nullopt,
    const std::optional<messages::SendNonce>& nonce = std::nullopt);

// Tells every member to reload the summary (new message, name, members).
void announce_summary(servers::CommunityContext& c, const std::string& conversation_id);

}  // namespace murmika::conversations
