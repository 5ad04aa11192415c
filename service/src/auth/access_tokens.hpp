#pragma once

// Short-lived access tokens: HS256 JSON Web Tokens carrying the user id (`sub`), the user name
// and `exp`. Clients read `exp` to refresh in time; the service checks signature and expiry.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace murmika::auth {

struct AccessClaims {
    std::string user_id;
    std::string username;
    std::int64_t issued_at = 0;   // seconds since the epoch
    std::int64_t expires_at = 0;  // seconds since the epoch
};

class AccessTokens {
  public:
    static constexpr std::chrono::seconds kDefaultLifetime{15 * 60};

    explicit AccessTokens(std::string key, std::chrono::seconds lifetime = kDefaultLifetime);

    std::string issue(std::string_view user_id, std::string_view username) const;
    std::string issue_at(std::string_view user_id, std::string_view username,
                         std::int64_t now_seconds) const;

    // The claims of a token whose signature is ours, that has not expired at `now_seconds`, was
    // not issued in the future and lives no longer than this service's token lifetime.
    std::optional<AccessClaims> verify(std::string_view token, std::int64_t now_seconds) const;
    std::optional<AccessClaims> verify(std::string_view token) const;

    std::chrono::seconds lifetime() const { return lifetime_; }

  private:
    std::string sign(std::string_view signing_input) const;

    std::string key_;
    std::chrono::seconds lifetime_;
};

std::int64_t unix_now();

}  // namespace murmika::auth
