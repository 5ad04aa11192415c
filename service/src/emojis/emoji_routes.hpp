#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::emojis {

// A server's custom emoji (list, upload session, create, rename, delete) and the list of every
// emoji the signed-in user may use.
void register_emoji_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::emojis
