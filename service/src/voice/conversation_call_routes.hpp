#pragma once

// Calls in direct and group conversations, for the conversation's members only (everyone else
// gets 404 as if it did not exist):
//   POST /api/conversations/{conversationId}/voice/join          -> join grant
//   POST /api/conversations/{conversationId}/voice/leave         -> 204
//   GET  /api/conversations/{conversationId}/voice/participants  -> [{userId, displayName, ...}]
//   POST /api/conversations/{conversationId}/voice/ping          -> 204; rings the other members
// In a direct conversation a block either way refuses the call and the ring. A caller rings one
// conversation at most 3 times a minute (429 "voice.ping_rate_limited" beyond).

#include "http/router.hpp"
#include "servers/community_context.hpp"
#include "voice/voice_rooms.hpp"

namespace murmika::voice {

void register_conversation_call_routes(http::Router& router, servers::CommunityContext& community,
                                       VoiceRooms& rooms);

// Tells the other members that the caller invites them to the call: the hub event and a
// notification each.
void ring_conversation(servers::CommunityContext& community, VoiceRooms& rooms,
                       const std::string& conversation_id, const std::string& caller_id);

}  // namespace murmika::voice
