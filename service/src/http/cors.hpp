#pragma once

// Which web origins may call the API from a page: the configured public origin, any loopback
// origin (development servers and browser tests), and the desktop host's own document scheme.
// Allowed origins may include credentials (the hub client does), but the service sets no cookies
// and reads none: an allowed origin gains no ambient authority, only what its bearer token gives.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace murmika::http {

class CorsPolicy {
  public:
    explicit CorsPolicy(std::string public_origin) : public_origin_(std::move(public_origin)) {}

    bool allows(std::string_view origin) const;

    // Headers for an answer to a request that carried `origin` (empty when not allowed).
    std::vector<std::pair<std::string, std::string>> response_headers(
        std::string_view origin) const;

    // Extra headers for a preflight (OPTIONS with Access-Control-Request-Method).
    std::vector<std::pair<std::string, std::string>> preflight_headers(
        std::string_view origin, std::string_view requested_headers) const;

  private:
    std::string public_origin_;
};

}  // namespace murmika::http
