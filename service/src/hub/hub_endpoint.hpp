#pragma once

// The hub's HTTP side: negotiation (POST /hubs/chat/negotiate) and the check made before a
// WebSocket upgrade at /hubs/chat is accepted.

#include <functional>
#include <string>
#include <variant>

#include "http/api_error.hpp"
#include "http/request.hpp"

namespace murmika::http {
class Router;
}
namespace murmika::auth {
class Authenticator;
}

namespace murmika::hub {

class Hub;

inline constexpr std::string_view kHubPath = "/hubs/chat";

void add_hub_routes(http::Router& router, Hub& hub);

struct UpgradeGrant {
    std::string connection_id;
    std::string user_id;
};

using UpgradeAnswer = std::variant<UpgradeGrant, http::ApiError>;

// Who opens the socket (bearer header, or `access_token` in the query as browsers must) and
// whether the negotiated connection token in `id` was issued to them and is used the first
// time. Calls back on the hub's thread (possibly before returning) with the grant or refusal.
void authorize_upgrade(Hub& hub, const auth::Authenticator& authenticator,
                       const http::Request& request, std::function<void(UpgradeAnswer)> done);

}  // namespace murmika::hub
