#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::roles {

// Roles of a server: list, create, edit, delete, reorder; each checked against the hierarchy.
void register_role_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::roles
