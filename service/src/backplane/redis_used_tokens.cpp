#include "backplane/redis_used_tokens.hpp"

#include <algorithm>

#include "auth/access_tokens.hpp"

namespace murmika::backplane {

void RedisUsedTokens::claim(const hub::NegotiatedConnection& connection,
                            std::function<void(Claim)> done) {
    // Kept a second past the expiry, so that clocks a little apart cannot reopen it.
    const auto seconds_left = std::max<std::int64_t>(connection.expires_at - auth::unix_now(), 0);
    const auto keep_ms = std::to_string((seconds_left + 1) * 1000);
    redis_.command(
        {"SET", "murmika:negotiated:" + connection.connection_id, "1", "NX", "PX", keep_ms},
        [done = std::move(done)](const RedisResult& result) {
            if (!result.ok()) {
                done(Claim::unavailable);
            } else {
                done(result.reply().is_ok() ? Claim::first : Claim::used_before);
            }
        });
}

}  // namespace murmika::backplane
