#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::invites {

// Creating, listing and deleting a server's invites; looking one up and joining by code.
void register_invite_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::invites
