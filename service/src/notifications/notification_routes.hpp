#pragma once

#include "http/router.hpp"
#include "servers/community_context.hpp"

namespace murmika::notifications {

// The signed-in user's notifications: list, counts, marking read.
void register_notification_routes(http::Router& router, servers::CommunityContext& community);

}  // namespace murmika::notifications
