/*
 * Answers how long a caller must wait before ringing, either from a RingLimiter in this process or
 * from a sorted set in Redis that the nodes share. Asking and recording are separate steps in
 * both: wait_before_ring only computes the wait, and rang has to follow once the ring went out.
 * The shared variant also records rings in a local RingLimiter and answers from it when Redis
 * gives no usable reply.
 */
#include "voice/ring_throttle.hpp"

#include "backplane/redis_connection.hpp"

namespace murmika::voice {
namespace {

using backplane::RedisReply;
using backplane::RedisResult;

class LocalRingThrottle : public RingThrottle {
  public:
    explicit LocalRingThrottle(RingLimits limits) : limiter_(limits) {}
    void wait_before_ring(const std::string& caller, const std::string& conversation,
                          Answer answer) override {
        // Answers before returning, unlike the shared variant, which answers when the Redis reply
        // is handled.
        answer(limiter_.wait_before_ring(caller, conversation));
    }
    void rang(const std::string& caller, const std::string& conversation) override {
        limiter_.rang(caller, conversation);
    }

  private:
    RingLimiter limiter_;
};

// The rings of one caller in one conversation, a sorted set of ring times (Redis' clock, ms)
// kept for one window. KEYS[1]: the set. ARGV: the step ("wait" or "rang"), rings allowed, the
// window (ms). "wait" answers the seconds to wait, 0 when a ring may go now.
constexpr const char* kScript = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local rings, window = tonumber(ARGV[2]), tonumber(ARGV[3])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - window)
if ARGV[1] == 'rang' then
  redis.call('ZADD', KEYS[1], now, now .. ':' .. redis.call('INCR', KEYS[1] .. ':n'))
  redis.call('PEXPIRE', KEYS[1], window)
  redis.call('PEXPIRE', KEYS[1] .. ':n', window)
  return 0
end
if redis.call('ZCARD', KEYS[1]) < rings then return 0 end
local oldest = tonumber(redis.call('ZRANGE', KEYS[1], 0, 0, 'WITHSCORES')[2])
return math.max(1, math.ceil((oldest + window - now) / 1000))
)lua";

class SharedRingThrottle : public RingThrottle {
  public:
    SharedRingThrottle(backplane::RedisConnection& redis, RingLimits limits)
        : redis_(redis), limits_(limits), local_(std::make_shared<RingLimiter>(limits)) {}

    void wait_before_ring(const std::string& caller, const std::string& conversation,
                          Answer answer) override {
        // The callback owns copies of the ids and a share of the local limiter and does not
        // capture `this`, so it needs nothing from the throttle object when the reply arrives.
        redis_.command(argv("wait", caller, conversation),
                       [local = local_, caller, conversation,
                        answer = std::move(answer)](const RedisResult& result) {
                           // The script answers with integers only, so another kind of reply is
                           // treated like a failed command. The local limiter knows just the rings
                           // sent through this node, so its answer may be more lenient.
                           if (!result.ok() || result.reply().kind != RedisReply::Kind::integer) {
                               answer(local->wait_before_ring(caller, conversation));
                           } else if (result.reply().integer > 0) {
                               answer(std::chrono::seconds(result.reply().integer));
                           } else {
                               answer(std::nullopt);
                           }
                       });
    }

    void rang(const std::string& caller, const std::string& conversation) override {
        // Counted here too, for the time Redis might be away.
        local_->rang(caller, conversation);
        // The script joins the time with a counter to form the set member. Without the counter,
        // two rings in the same millisecond would be one member and count once. A failed command
        // is ignored, as the local count already has the ring.
        redis_.command(argv("rang", caller, conversation), [](const RedisResult&) {});
    }

  private:
    // The order is fixed by the script: "1" announces one key, then come KEYS[1] and ARGV[1] to
    // ARGV[3]. The window goes in milliseconds to match the scores, so 60 s is sent as "60000".
    std::vector<std::string> argv(const char* step, const std::string& caller,
                                  const std::string& conversation) const {
        // Both are ids the service made, never text a user typed.
        return {"EVAL",
                kScript,
                "1",
                "murmika:rings:" + caller + ":" + conversation,
                step,
                std::to_string(limits_.rings),
                std::to_string(
                    std::chrono::duration_cast<std::chrono::milliseconds>(limits_.window).count())};
    }

    backplane::RedisConnection& redis_;
    const RingLimits limits_;
    std::shared_ptr<RingLimiter> local_;
};

}  // namespace

std::unique_ptr<RingThrottle> make_local_ring_throttle(RingLimits limits) {
    return std::make_unique<LocalRingThrottle>(limits);
}

std::unique_ptr<RingThrottle> make_shared_ring_throttle(backplane::RedisConnection& redis,
                                                        RingLimits limits) {
    return std::make_unique<SharedRingThrottle>(redis, limits);
}

}  // namespace murmika::voice
