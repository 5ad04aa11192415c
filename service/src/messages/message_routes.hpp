#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"
#include "servers/server_access.hpp"

namespace murmika::messages {

// History pages and context windows, sending, editing, deleting, reporting, pins and
// attachments of channel messages.
void register_message_routes(http::Router& router, servers::CommunityContext& community);

// Reactions: add, remove, remove another's, clear, details.
void register_reaction_routes(http::Router& router, servers::CommunityContext& community);

// Search within a channel.
void register_search_routes(http::Router& router, servers::CommunityContext& community);

// Read positions and unread counts.
void register_read_state_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::messages
