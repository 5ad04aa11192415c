#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::servers {

// Server list, creation, settings, deletion, leaving and the own mention preference.
void register_server_routes(http::Router& router, CommunityContext& community);

// Server icon and background: upload session, completion, removal.
void register_server_media_routes(http::Router& router, CommunityContext& community);

}  // namespace murmika::servers
