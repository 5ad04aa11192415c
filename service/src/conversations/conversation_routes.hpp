#pragma once

// /api/conversations: direct and group conversations, their members, names and messages. Only
// members see a conversation; everyone else gets 404 for every route.

#include "http/router.hpp"
#include "hub/hub.hpp"
#include "servers/community_context.hpp"

namespace murmika::conversations {

void register_conversation_routes(http::Router& router, servers::CommunityContext& c);
void register_conversation_message_routes(http::Router& router, servers::CommunityContext& c);
// "JoinConversation", "LeaveConversation" and "StartConversationTyping", members only.
void register_conversation_hub_methods(hub::Hub& hub, servers::CommunityContext& c);

// Tells every member to reload the summary (new message, name, members).
void announce_summary(servers::CommunityContext& c, const std::string& conversationId);

}  // namespace murmika::conversations
