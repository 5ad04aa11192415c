#pragma once

// The sign-in throttle of several nodes: the counts of login_throttle.hpp kept in Redis, each
// step one script run, so every node reads and changes them at once and in one order. Time is
// Redis' own clock, the same for every node. Pairs (account, address) are keyed by a hash, so
// what someone typed as a user name (sometimes a password) is never kept in Redis.
//
// An attempt whose node went away before its outcome stops counting after a minute. While Redis
// cannot be reached, each node counts on its own (the single-node throttle): sign-in keeps
// working and is still held back, only not across nodes.

#include <memory>

#include "accounts/sign_in_throttle.hpp"

namespace boost::asio {
class io_context;
}
namespace murmika::backplane {
class RedisConnection;
}

namespace murmika::accounts {

// `redis` and `io` (the service thread's loop, which drives `redis`) must outlive the throttle;
// attempts still held after the throttle is gone do nothing.
std::unique_ptr<SignInThrottle> make_shared_sign_in_throttle(backplane::RedisConnection& redis,
                                                             boost::asio::io_context& io);

}  // namespace murmika::accounts
