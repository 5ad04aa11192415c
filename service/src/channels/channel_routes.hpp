#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::channels {

// Channels and categories of a server, the layout, and permission overrides.
void register_channel_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::channels
