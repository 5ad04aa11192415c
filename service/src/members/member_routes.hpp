#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::members {

// The member list, the paged member directory and member role changes.
void register_member_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::members
