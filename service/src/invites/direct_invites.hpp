#pragma once

// Sending a server invite to one person: a 24-hour invite delivered as a message in the direct
// conversation with them (opened when they have none).

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::invites {

// The text of an invite message; the client draws it as an invite card.
inline constexpr const char* kInviteMessagePrefix = "murmika-invite:";

// POST /api/servers/{serverId}/invites/direct-messages {targetUserId} -> {invite, conversationId}.
void register_direct_invite_route(http::Router& router, servers::CommunityContext& c);

}  // namespace murmika::invites
