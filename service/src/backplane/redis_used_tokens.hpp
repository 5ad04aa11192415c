#pragma once

// Which negotiated connections were claimed, kept in Redis (`SET NX PX`, gone when the token
// expires), so a token is used once whichever node the client connects to.

#include "backplane/redis_connection.hpp"
#include "hub/negotiate_tokens.hpp"

namespace murmika::backplane {

class RedisUsedTokens final : public hub::UsedTokens {
  public:
    explicit RedisUsedTokens(RedisConnection& redis) : redis_(redis) {}
    void claim(const hub::NegotiatedConnection& connection,
               std::function<void(Claim)> done) override;

  private:
    RedisConnection& redis_;
};

}  // namespace murmika::backplane
