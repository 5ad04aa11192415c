#include "accounts/shared_sign_in_throttle.hpp"

#include <sodium.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <string>
#include <vector>

#include "accounts/login_throttle.hpp"
#include "backplane/redis_connection.hpp"

namespace murmika::accounts {
namespace {

using backplane::RedisResult;

// The same rules as LoginThrottle (see there), on records that are Redis hashes: f failures,
// u attempts under way, t when the last one began, n when the next may go (ms), s last seen (ms).
// KEYS: the pair's record, the address's record, the pair's "known" marker. ARGV: the step, then
// each policy as free attempts, first delay, longest delay, forget after (ms), then how long an
// attempt may stay under way and how long a known pair stays known (ms).
constexpr const char* kScript = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local step = ARGV[1]
local function policy(i)
  return {free = tonumber(ARGV[i]), first = tonumber(ARGV[i + 1]),
          max = tonumber(ARGV[i + 2]), forget = tonumber(ARGV[i + 3])}
end
local pair_policy, address_policy = policy(2), policy(6)
local stale, known_for = tonumber(ARGV[10]), tonumber(ARGV[11])

local function load(key)
  local v = redis.call('HMGET', key, 'f', 'u', 't', 'n', 's')
  local r = {f = tonumber(v[1]) or 0, u = tonumber(v[2]) or 0, t = tonumber(v[3]) or 0,
             n = tonumber(v[4]) or 0, s = tonumber(v[5]) or 0}
  if r.u > 0 and now - r.t > stale then r.u = 0 end
  return r
end
local function save(key, r, p)
  redis.call('HSET', key, 'f', r.f, 'u', r.u, 't', r.t, 'n', r.n, 's', r.s)
  redis.call('PEXPIRE', key, p.forget + stale)
end
local function quiet(r, p) return r.u == 0 and now - r.s >= p.forget end
local function delay(attempts, p)
  local over = attempts - p.free
  if over <= 0 then return 0 end
  return math.min(p.max, p.first * 2 ^ math.min(over - 1, 20))
end
local function wait_for(r, p)
  if quiet(r, p) then return 0 end
  local earned = delay(r.f + r.u, p)
  if earned == 0 then return 0 end
  local left = math.ceil((r.n - now) / 1000)
  if r.u > 0 then return math.max(earned / 1000, left, 1) end
  return math.max(left, 0)
end
local function release(key, p)
  if redis.call('EXISTS', key) == 0 then return end
  local r = load(key)
  r.u = math.max(0, r.u - 1)
  save(key, r, p)
end

if step == 'admit' then
  local pair, address = load(KEYS[1]), load(KEYS[2])
  local wait = wait_for(pair, pair_policy)
  if redis.call('EXISTS', KEYS[3]) == 0 then
    wait = math.max(wait, wait_for(address, address_policy))
  end
  if wait > 0 then return wait end
  for i, item in ipairs({{KEYS[1], pair, pair_policy}, {KEYS[2], address, address_policy}}) do
    local key, r, p = item[1], item[2], item[3]
    if quiet(r, p) then r = {f = 0, u = 0, t = 0, n = 0, s = 0} end
    r.u = r.u + 1
    r.t = now
    r.s = now
    save(key, r, p)
  end
  return 0
elseif step == 'failed' then
  for i, item in ipairs({{KEYS[1], pair_policy}, {KEYS[2], address_policy}}) do
    local key, p = item[1], item[2]
    local r = load(key)
    r.u = math.max(0, r.u - 1)
    r.f = r.f + 1
    r.s = now
    r.n = now + delay(r.f, p)
    save(key, r, p)
  end
elseif step == 'succeeded' then
  release(KEYS[2], address_policy)
  local pair = load(KEYS[1])
  pair.u = math.max(0, pair.u - 1)
  if pair.u == 0 then
    redis.call('DEL', KEYS[1])
  else
    pair.f = 0
    pair.n = now
    save(KEYS[1], pair, pair_policy)
  end
  redis.call('SET', KEYS[3], '1', 'PX', known_for)
else
  release(KEYS[1], pair_policy)
  release(KEYS[2], address_policy)
end
return 0
)lua";

constexpr auto kStaleAttempt = std::chrono::minutes(1);

std::string ms(std::chrono::milliseconds value) {
    return std::to_string(value.count());
}

void append_policy(std::vector<std::string>& argv, const LoginThrottle::Policy& p) {
    argv.push_back(std::to_string(p.free_attempts));
    argv.push_back(ms(p.first_delay));
    argv.push_back(ms(p.max_delay));
    argv.push_back(ms(p.forget_after));
}

std::string hex_hash(const std::string& text) {
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

struct Keys {
    std::string pair;
    std::string address;
    std::string known;
};

Keys keys_for(const std::string& account, const std::string& address) {
    // The address cannot contain a newline, so no two pairs share a hash input.
    const auto pair = hex_hash(address + '\n' + account);
    return {"murmika:sign-in:pair:" + pair, "murmika:sign-in:address:" + address,
            "murmika:sign-in:known:" + pair};
}

// What the nodes share: the connection and the fallback used while it is down.
struct Shared {
    backplane::RedisConnection& redis;
    boost::asio::io_context& io;  // Redis is driven from its thread only
    LoginThrottle local;

    void run(const std::string& step, const Keys& keys, backplane::RedisConnection::Callback done) {
        std::vector<std::string> argv{"EVAL",       kScript,    "3", keys.pair,
                                      keys.address, keys.known, step};
        append_policy(argv, LoginThrottle::kPairPolicy);
        append_policy(argv, LoginThrottle::kAddressPolicy);
        argv.push_back(ms(kStaleAttempt));
        argv.push_back(ms(LoginThrottle::kKnownFor));
        redis.command(argv, std::move(done));
    }
};

class SharedAttempt : public SignInThrottle::Attempt {
  public:
    SharedAttempt(std::weak_ptr<Shared> shared, Keys keys)
        : shared_(std::move(shared)), keys_(std::move(keys)) {}
    // An attempt dropped without an outcome may go on a worker thread (its password check
    // failed there): the release is handed to the service thread.
    ~SharedAttempt() override {
        if (reported_) return;
        const auto shared = shared_.lock();
        if (!shared) return;
        boost::asio::post(shared->io, [weak = shared_, keys = std::move(keys_)] {
            if (const auto alive = weak.lock())
                alive->run("released", keys, [](const RedisResult&) {});
        });
    }
    // Outcomes are reported on the service thread.
    void failed() override { report("failed"); }
    void succeeded() override { report("succeeded"); }

  private:
    void report(const char* step) {
        if (reported_) return;
        reported_ = true;
        if (const auto shared = shared_.lock()) shared->run(step, keys_, [](const RedisResult&) {});
    }
    std::weak_ptr<Shared> shared_;
    Keys keys_;
    bool reported_ = false;
};

class SharedSignInThrottle : public SignInThrottle {
  public:
    SharedSignInThrottle(backplane::RedisConnection& redis, boost::asio::io_context& io)
        : shared_(std::make_shared<Shared>(Shared{redis, io, {}})) {}

    void admit(const std::string& account, const std::string& address, Admitted done) override {
        auto keys = keys_for(account, address);
        std::weak_ptr<Shared> weak = shared_;
        shared_->run(
            "admit", keys,
            [weak, keys, account, address, done = std::move(done)](const RedisResult& result) {
                const auto shared = weak.lock();
                if (!shared) return;
                if (!result.ok() || result.reply().kind != backplane::RedisReply::Kind::integer) {
                    // Redis is away: this node holds guessers back on its own meanwhile.
                    done(admit_locally(shared->local, account, address));
                    return;
                }
                if (const auto wait = result.reply().integer; wait > 0) {
                    done({nullptr, std::chrono::seconds(wait)});
                    return;
                }
                done({std::make_unique<SharedAttempt>(weak, keys), {}});
            });
    }

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<SignInThrottle> make_shared_sign_in_throttle(backplane::RedisConnection& redis,
                                                             boost::asio::io_context& io) {
    return std::make_unique<SharedSignInThrottle>(redis, io);
}

}  // namespace murmika::accounts
