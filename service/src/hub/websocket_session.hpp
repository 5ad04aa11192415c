#pragma once

// Hands an upgraded HTTP connection to the hub as a WebSocket session. Only the listener
// includes this header, so the network library stays out of the rest of the service.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "hub/hub_endpoint.hpp"

namespace murmika::hub {

class Hub;

void start_websocket_session(boost::beast::tcp_stream stream,
                             boost::beast::http::request<boost::beast::http::string_body> request,
                             Hub& hub, UpgradeGrant grant);

}  // namespace murmika::hub
