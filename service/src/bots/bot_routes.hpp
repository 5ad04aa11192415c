#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::bots {

// The slash commands offered in a server, and running one in a channel.
void register_bot_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::bots
