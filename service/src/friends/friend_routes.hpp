#pragma once

// /api/friends: the overview, user search, requests and their answers, removing friends, blocks.
// Each change reaches only the two people concerned.

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::friends {

void register_friend_routes(http::Router& router, servers::CommunityContext& c);

// /api/users/{userId}/profile: the card with friendship, mutual servers and mutual friends.
void register_profile_routes(http::Router& router, servers::CommunityContext& c);

}  // namespace murmika::friends
