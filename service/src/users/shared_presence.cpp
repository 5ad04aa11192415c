#include "users/shared_presence.hpp"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <iostream>

#include "backplane/redis_connection.hpp"

namespace murmika::users {
namespace {

using backplane::RedisReply;
using backplane::RedisResult;

constexpr const char* kNodesKey = "murmika:presence:nodes";

// Node hashes are "murmika:presence:node:ID"; KEYS[1] is the set of nodes by last beat.
// ARGV: this node, how long silence means death (ms), 1 on this run's first beat, then the users
// connected here. Answers {alone, user ids to work out again...}.
constexpr const char* kBeatScript = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local prefix = 'murmika:presence:node:'
local node, dead_after, first = ARGV[1], tonumber(ARGV[2]), ARGV[3] == '1'
local mine = prefix .. node
local recheck = {}
if first then
  for _, user in ipairs(redis.call('HKEYS', mine)) do table.insert(recheck, user) end
end
redis.call('DEL', mine)
local batch = {}
for i = 4, #ARGV do
  table.insert(batch, ARGV[i])
  table.insert(batch, '1')
  if #batch >= 1000 then
    redis.call('HSET', mine, unpack(batch))
    batch = {}
  end
end
if #batch > 0 then redis.call('HSET', mine, unpack(batch)) end
local alone = 1
for _, other in ipairs(redis.call('ZRANGEBYSCORE', KEYS[1], now - dead_after, '+inf')) do
  if other ~= node then alone = 0 end
end
redis.call('ZADD', KEYS[1], now, node)
for _, dead in ipairs(redis.call('ZRANGEBYSCORE', KEYS[1], '-inf', '(' .. (now - dead_after))) do
  redis.call('ZREM', KEYS[1], dead)
  for _, user in ipairs(redis.call('HKEYS', prefix .. dead)) do table.insert(recheck, user) end
  redis.call('DEL', prefix .. dead)
end
table.insert(recheck, 1, alone)
return recheck
)lua";

// KEYS[1]: the set of nodes. ARGV: the user, how long silence means death (ms).
constexpr const char* kOnlineScript = R"lua(
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
for _, node in ipairs(redis.call('ZRANGEBYSCORE', KEYS[1], now - tonumber(ARGV[2]), '+inf')) do
  if redis.call('HEXISTS', 'murmika:presence:node:' .. node, ARGV[1]) == 1 then return 1 end
end
return 0
)lua";

}  // namespace

struct SharedPresence::State {
    boost::asio::io_context& io;
    backplane::RedisConnection& redis;
    std::string node_id;
    std::string node_key;
    Handlers handlers;
    Timing timing;
    std::set<std::string> here;  // users with a connection on this node
    bool first_beat_done = false;
};

SharedPresence::SharedPresence(boost::asio::io_context& io, backplane::RedisConnection& redis,
                               std::string node_id, Handlers handlers, Timing timing)
    : state_(std::make_shared<State>(State{io,
                                           redis,
                                           node_id,
                                           "murmika:presence:node:" + node_id,
                                           std::move(handlers),
                                           timing,
                                           {},
                                           false})) {}

std::string SharedPresence::dead_after_ms() const {
    return std::to_string(state_->timing.dead_after.count());
}

void SharedPresence::start() {
    beat(state_);
}

void SharedPresence::beat(const std::shared_ptr<State>& state) {
    if (state->redis.ready()) {
        std::vector<std::string> argv{"EVAL",
                                      kBeatScript,
                                      "1",
                                      kNodesKey,
                                      state->node_id,
                                      std::to_string(state->timing.dead_after.count()),
                                      state->first_beat_done ? "0" : "1"};
        argv.insert(argv.end(), state->here.begin(), state->here.end());
        std::weak_ptr<State> weak = state;
        state->redis.command(argv, [weak](const RedisResult& result) {
            const auto alive = weak.lock();
            if (!alive || !result.ok() || result.reply().kind != RedisReply::Kind::array ||
                result.reply().elements.empty()) {
                return;
            }
            const auto& elements = result.reply().elements;
            const bool first = !alive->first_beat_done;
            alive->first_beat_done = true;
            if (first && elements.front().integer == 1 && alive->handlers.alone) {
                alive->handlers.alone();
            }
            std::vector<std::string> users;
            for (std::size_t i = 1; i < elements.size(); ++i) users.push_back(elements[i].text);
            if (!users.empty() && alive->handlers.recheck) alive->handlers.recheck(users);
        });
    }
    // Until the first beat is in, the others cannot see this node's users: it is tried again
    // soon after, not a whole beat later. The timer lives in its own handler, so nothing is
    // left behind when the loop ends first.
    const auto next = state->first_beat_done
                          ? state->timing.beat_every
                          : std::min(state->timing.beat_every, std::chrono::milliseconds(50));
    auto timer = std::make_shared<boost::asio::steady_timer>(state->io, next);
    std::weak_ptr<State> weak = state;
    timer->async_wait([weak, timer](const boost::system::error_code& ec) {
        if (ec) return;
        if (const auto alive = weak.lock()) beat(alive);
    });
}

void SharedPresence::opened_here(const std::string& user_id, std::function<void()> then) {
    state_->here.insert(user_id);
    state_->redis.command({"HSET", state_->node_key, user_id, "1"},
                          [then = std::move(then)](const RedisResult&) { then(); });
}

void SharedPresence::closed_here(const std::string& user_id, std::function<void()> then) {
    state_->here.erase(user_id);
    state_->redis.command({"HDEL", state_->node_key, user_id},
                          [then = std::move(then)](const RedisResult&) { then(); });
}

void SharedPresence::online_anywhere(const std::string& user_id, std::function<void(bool)> answer) {
    if (state_->here.contains(user_id)) {
        answer(true);
        return;
    }
    state_->redis.command({"EVAL", kOnlineScript, "1", kNodesKey, user_id, dead_after_ms()},
                          [answer = std::move(answer)](const RedisResult& result) {
                              // Without Redis nobody can be seen elsewhere; the connections there
                              // come back and show the user again.
                              answer(result.ok() &&
                                     result.reply().kind == RedisReply::Kind::integer &&
                                     result.reply().integer == 1);
                          });
}

}  // namespace murmika::users
