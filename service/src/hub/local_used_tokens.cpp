#include "hub/local_used_tokens.hpp"

#include "auth/access_tokens.hpp"

namespace murmika::hub {

void LocalUsedTokens::claim(const NegotiatedConnection& connection,
                            std::function<void(Claim)> done) {
    const auto now = auth::unix_now();
    // Expired entries are swept at most once a second: a crowd connecting at once would
    // otherwise pay for every remembered token on every claim.
    if (now != last_sweep_) {
        last_sweep_ = now;
        std::erase_if(used_, [now](const auto& entry) { return entry.second <= now; });
    }
    const bool first = used_.emplace(connection.connection_id, connection.expires_at).second;
    done(first ? Claim::first : Claim::used_before);
}

}  // namespace murmika::hub
