/*
 * Hands out connection tokens over HTTP and decides whether a later WebSocket upgrade may go
 * ahead. A client posts to the negotiate route, gets a token, and brings it back as `id` in the
 * upgrade request. authorize_upgrade then authenticates the user, checks that the relay is ready
 * and claims the token, in that order; the first step to refuse settles the answer.
 */
#include "hub/hub_endpoint.hpp"

#include "auth/authenticator.hpp"
#include "http/api_error.hpp"
#include "http/router.hpp"
#include "hub/group_relay.hpp"
#include "hub/hub.hpp"

namespace murmika::hub {
namespace {

http::ApiError unavailable() {
    return http::ApiError(503, "hub.backplane_unavailable",
                          "The service is reconnecting to its other nodes. Try again shortly.");
}

}  // namespace

void add_hub_routes(http::Router& router, Hub& hub) {
    router.post("/hubs/chat/negotiate", [&hub](http::Request& request) {
        // A missing version counts as 0, and anything but "0" is answered as 1, even a request for
        // 2.
        const auto version = request.query_value("negotiateVersion").value_or("0");
        const auto negotiation = hub.negotiate(request.user_id);
        nlohmann::json body = {
            {"connectionId", negotiation.connection_id},
            {"negotiateVersion", version == "0" ? 0 : 1},
            {"availableTransports", nlohmann::json::array({{{"transport", "WebSockets"},
                                                            {"transferFormats", {"Text"}}}})}};
        // Version 0 clients use the connection id itself as the token.
        if (version == "0") {
            // Replaces the id set above, since the client sends this value back as `id`, where a
            // token is expected.
            body["connectionId"] = negotiation.connection_token;
        } else {
            body["connectionToken"] = negotiation.connection_token;
        }
        return http::Response::json(body);
    });
}

void authorize_upgrade(Hub& hub, const auth::Authenticator& authenticator,
                       const http::Request& request, std::function<void(UpgradeAnswer)> done) {
    std::string user_id;
    try {
        user_id = authenticator.authenticate(request, /*allow_query_token=*/true);
    } catch (const http::ApiError& error) {
        done(error);
        return;
    }
    // Cut off from the other nodes, a connection here would hear nothing they publish.
    if (const auto* relay = hub.relay(); relay && !relay->ready()) {
        done(unavailable());
        return;
    }
    // Comes last because a claim uses the token up: a refusal above leaves it good for another try
    // until it expires. The callback may run after this function has returned, so it owns `done`
    // and the user id.
    hub.claim(request.query_value("id").value_or(""), user_id,
              [done = std::move(done), user_id](Hub::ClaimAnswer answer) {
                  if (answer.connection_id) {
                      done(UpgradeGrant{*answer.connection_id, user_id});
                  } else if (answer.unavailable) {
                      done(unavailable());
                  } else {
                      done(http::ApiError::not_found("hub.connection_not_found",
                                                     "No such negotiated connection."));
                  }
              });
}

}  // namespace murmika::hub
