#pragma once

// The voice routes and the upkeep that keeps rosters true:
//   POST /api/channels/{channelId}/voice/join   -> join grant {token, url, participants, ...}
//   POST /api/channels/{channelId}/voice/leave  -> 204
//   GET  /api/servers/{serverId}/voice-state    -> [{channelId, participants}]
//   /api/conversations/{conversationId}/voice/… -> calls in conversations
//   (conversation_call_routes) POST /api/voice/media-events                -> the media server's
//   signed webhooks

#include <boost/asio/io_context.hpp>
#include <optional>

#include "http/router.hpp"
#include "hub/hub.hpp"
#include "servers/community_context.hpp"
#include "voice/media_server.hpp"

namespace murmika::voice {

void register_voice_routes(http::Router& router, servers::CommunityContext& community,
                           const std::optional<MediaServer>& server, boost::asio::io_context* io,
                           hub::Hub& hub);

}  // namespace murmika::voice
