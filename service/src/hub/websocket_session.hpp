#pragma once

// Hands an upgraded HTTP connection to the hub as a WebSocket session. Only the listener
// includes this header, so the network library stays out of the rest of the service.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>

#include "hub/hub_endpoint.hpp"

namespace murmika::hub {

class Hub;
class Lanes;

// Called on the hub's thread, which `stream` belongs to; the socket moves to the next lane and
// the session talks to the hub only through tasks posted back to this thread.
// `held_while_open` lives as long as the connection (the listener's place under its cap).
void start_websocket_session(boost::beast::tcp_stream stream,
                             boost::beast::http::request<boost::beast::http::string_body> request,
                             Hub& hub, Lanes& lanes, UpgradeGrant grant,
                             std::shared_ptr<void> held_while_open = nullptr);

}  // namespace murmika::hub
