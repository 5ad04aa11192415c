#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::members {

// Server mute, timeouts, bans, kicks, forced voice moves, the ban list and the moderation log.
void register_moderation_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::members
