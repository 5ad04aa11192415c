#pragma once

// The token a negotiation hands out and the WebSocket upgrade brings back: the connection id,
// the user and an expiry, signed with the service's key (HMAC-SHA256). Any node sharing the key
// can check it, so a client may negotiate on one node and connect on another; that it is used
// only once is kept apart (UsedTokens), since that needs memory the nodes share.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace murmika::hub {

struct NegotiatedConnection {
    std::string connection_id;
    std::string user_id;
    std::int64_t expires_at = 0;  // seconds since the epoch
};

class NegotiateTokens {
  public:
    static constexpr std::chrono::seconds kLifetime{60};

    explicit NegotiateTokens(std::string key);

    std::string issue(const NegotiatedConnection& connection) const;
    // The connection of a token signed with our key that has not expired at `now_seconds`.
    std::optional<NegotiatedConnection> verify(std::string_view token,
                                               std::int64_t now_seconds) const;

  private:
    std::string sign(std::string_view input) const;

    std::string key_;
};

// Remembers which negotiated connections were claimed, until their tokens expire.
class UsedTokens {
  public:
    enum class Claim { first, used_before, unavailable };
    virtual ~UsedTokens() = default;
    // Calls back on the hub's thread, possibly before returning.
    virtual void claim(const NegotiatedConnection& connection, std::function<void(Claim)> done) = 0;
};

}  // namespace murmika::hub
