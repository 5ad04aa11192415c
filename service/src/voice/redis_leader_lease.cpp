#include "voice/redis_leader_lease.hpp"

#include "backplane/redis_connection.hpp"

namespace murmika::voice {

namespace {

// Takes the lease when nobody holds it, renews it when this node does; 1 when this node holds it
// afterwards. One script, so a lapse between the check and the renewal cannot hand it to two.
constexpr std::string_view kTakeOrRenew = R"lua(
if redis.call('SET', KEYS[1], ARGV[1], 'NX', 'PX', ARGV[2]) then return 1 end
if redis.call('GET', KEYS[1]) == ARGV[1] then
  redis.call('PEXPIRE', KEYS[1], ARGV[2])
  return 1
end
return 0
)lua";

// Only the holder may let it go.
constexpr std::string_view kRelease = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)lua";

}  // namespace

RedisLeaderLease::RedisLeaderLease(backplane::RedisConnection& redis, std::string key,
                                   std::string node_id, std::chrono::milliseconds lifetime)
    : redis_(redis), key_(std::move(key)), node_id_(std::move(node_id)), lifetime_(lifetime) {}

void RedisLeaderLease::if_leading(std::function<void(bool)> act) {
    const auto ttl = std::to_string(lifetime_.count());
    redis_.command({"EVAL", kTakeOrRenew, "1", key_, node_id_, ttl},
                   [this, alive = std::weak_ptr<int>(alive_),
                    act = std::move(act)](const backplane::RedisResult& result) {
                       if (!alive.lock()) return;
                       const bool held_before = held_;
                       held_ = result.ok() && result.reply().integer == 1;
                       if (held_) act(!held_before);
                   });
}

void RedisLeaderLease::release() {
    held_ = false;
    redis_.command({"EVAL", kRelease, "1", key_, node_id_}, [](const backplane::RedisResult&) {});
}

}  // namespace murmika::voice
