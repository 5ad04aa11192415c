#include "hub/hub_endpoint.hpp"

#include "auth/authenticator.hpp"
#include "http/api_error.hpp"
#include "http/router.hpp"
#include "hub/group_relay.hpp"
#include "hub/hub.hpp"

namespace murmika::hub {

void add_hub_routes(http::Router& router, Hub& hub) {
    router.post("/hubs/chat/negotiate", [&hub](http::Request& request) {
        const auto version = request.query_value("negotiateVersion").value_or("0");
        const auto negotiation = hub.negotiate(request.user_id);
        nlohmann::json body = {
            {"connectionId", negotiation.connection_id},
            {"negotiateVersion", version == "0" ? 0 : 1},
            {"availableTransports", nlohmann::json::array({{{"transport", "WebSockets"},
                                                            {"transferFormats", {"Text"}}}})}};
        // Version 0 clients use the connection id itself as the token.
        if (version == "0") {
            body["connectionId"] = negotiation.connection_token;
        } else {
            body["connectionToken"] = negotiation.connection_token;
        }
        return http::Response::json(body);
    });
}

UpgradeGrant authorize_upgrade(Hub& hub, const auth::Authenticator& authenticator,
                               const http::Request& request) {
    const auto user_id = authenticator.authenticate(request, /*allow_query_token=*/true);
    // Cut off from the other nodes, a connection here would hear nothing they publish.
    if (const auto* relay = hub.relay(); relay && !relay->ready()) {
        throw http::ApiError(503, "hub.backplane_unavailable",
                             "The service is reconnecting to its other nodes. Try again shortly.");
    }
    const auto connection_id = hub.claim(request.query_value("id").value_or(""), user_id);
    if (!connection_id) {
        throw http::ApiError::not_found("hub.connection_not_found",
                                        "No such negotiated connection.");
    }
    return {*connection_id, user_id};
}

}  // namespace murmika::hub
