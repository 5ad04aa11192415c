#pragma once

// The answer to a connection beyond the cap: 503 at once, without reading the request, then
// the connection closes. `done` runs (on the socket's thread) once it is over.

#include <boost/asio/ip/tcp.hpp>
#include <functional>

namespace murmika::http {

void refuse_overload(boost::asio::ip::tcp::socket socket, std::function<void()> done);

}  // namespace murmika::http
