#pragma once

// Which negotiated connections were claimed, in this process's memory: enough for one node.

#include <cstdint>
#include <map>
#include <string>

#include "hub/negotiate_tokens.hpp"

namespace murmika::hub {

class LocalUsedTokens final : public UsedTokens {
  public:
    void claim(const NegotiatedConnection& connection, std::function<void(Claim)> done) override;

  private:
    std::map<std::string, std::int64_t, std::less<>> used_;  // connection id → token expiry
    std::int64_t last_sweep_ = 0;
};

}  // namespace murmika::hub
