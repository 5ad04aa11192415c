#include "link_previews/shared_preview_gate.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "backplane/redis_connection.hpp"

namespace murmika::link_previews {
namespace {

using backplane::RedisReply;
using backplane::RedisResult;

// KEYS[1]: the user's count. ARGV: the limit, how long an unused count is kept (ms).
constexpr const char* kTake = R"lua(
local n = redis.call('INCR', KEYS[1])
redis.call('PEXPIRE', KEYS[1], ARGV[2])
if n > tonumber(ARGV[1]) then
  redis.call('DECR', KEYS[1])
  return 0
end
return 1
)lua";

constexpr const char* kGiveBack = R"lua(
if redis.call('DECR', KEYS[1]) <= 0 then redis.call('DEL', KEYS[1]) end
return 0
)lua";

std::string key_for(const std::string& user) {
    // A user id the service made, never text someone typed.
    return "murmika:previews:" + user;
}

}  // namespace

SharedPreviewGate::SharedPreviewGate(backplane::RedisConnection& redis, boost::asio::io_context& io,
                                     std::size_t per_user)
    : redis_(redis), io_(io), per_user_(per_user) {}

void SharedPreviewGate::take(const std::string& user, std::function<void(bool)> admitted) {
    const auto forget_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(kForgetAfter).count();
    redis_.command(
        {"EVAL", kTake, "1", key_for(user), std::to_string(per_user_), std::to_string(forget_ms)},
        [admitted = std::move(admitted)](const RedisResult& result) {
            // Without Redis this node's own limit still holds.
            admitted(!result.ok() || result.reply().kind != RedisReply::Kind::integer ||
                     result.reply().integer == 1);
        });
}

void SharedPreviewGate::give_back(const std::string& user) {
    // Redis is driven from the service thread only; answers come on the fetch threads.
    boost::asio::post(io_, [self = shared_from_this(), user] {
        self->redis_.command({"EVAL", kGiveBack, "1", key_for(user)}, [](const RedisResult&) {});
    });
}

}  // namespace murmika::link_previews
