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

#include "backplane/redis_url.hpp"
#include "http/router.hpp"
#include "hub/hub.hpp"
#include "servers/community_context.hpp"
#include "voice/media_server.hpp"

namespace murmika::voice {

// Where the rosters are shared, for a node of a cluster.
struct VoiceSharing {
    backplane::RedisEndpoint redis;
    std::string node_id;  // this node's name among the others (the lease's holder)
};

// With `sharing` the rosters live in Redis and one node at a time does the upkeep; without it
// they are this node's alone.
void register_voice_routes(http::Router& router, servers::CommunityContext& community,
                           const std::optional<MediaServer>& server, boost::asio::io_context* io,
                           hub::Hub& hub, const std::optional<VoiceSharing>& sharing = {});

}  // namespace murmika::voice
