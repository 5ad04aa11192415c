#pragma once

// The one place a request's head becomes the Request routes see: method, decoded path, query,
// lower-case header names and the client's address (client_address.hpp).

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <optional>
#include <string>

#include "http/client_address.hpp"
#include "http/request.hpp"

namespace murmika::http {

// Broken framing (a bad or repeated Content-Length, Content-Length with Transfer-Encoding, a
// NUL in a header...), which is answered before the connection closes; a client that simply
// went away is not.
bool is_malformed_request(const boost::beast::error_code& ec);

// nullopt for a target that does not decode to a path starting with '/'.
// `peer` is the TCP peer's address.
std::optional<Request> decode_request_head(const boost::beast::http::request_header<>& raw,
                                           const std::string& peer,
                                           const TrustedProxies& trusted_proxies);

}  // namespace murmika::http
