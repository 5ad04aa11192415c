#pragma once

// The command connection to Redis: commands with typed replies, answered in the order sent.
// A command while Redis is unreachable fails at once (callers treat Redis as best effort and the
// database as the record); the connection keeps trying to come back on its own, and checks
// with PING that a quiet connection still answers.
//
//   redis.command({"SET", key, "1", "NX", "PX", "30000"}, [](const RedisResult& result) {
//       if (result.ok() && result.reply().is_ok()) { ... first use ... }
//   });

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backplane/redis_reply.hpp"
#include "backplane/redis_url.hpp"

namespace murmika::backplane {

class RedisLink;

class RedisConnection {
  public:
    using Callback = std::function<void(const RedisResult&)>;
    struct Handlers {
        std::function<void()> on_ready;
        std::function<void(const std::string& why)> on_lost;
    };

    RedisConnection(boost::asio::io_context& io, RedisEndpoint endpoint, Handlers handlers = {});
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;
    // No callback runs after this.
    ~RedisConnection();

    void start();
    bool ready() const;
    // The callback runs exactly once on the io_context's thread, possibly before this returns
    // (when not connected).
    void command(const std::vector<std::string>& argv, Callback callback);
    void command(std::initializer_list<std::string_view> argv, Callback callback);

    static constexpr std::chrono::milliseconds kPingEvery{1000};
    static constexpr std::chrono::milliseconds kPingTimeout{3000};

  private:
    void schedule_ping();

    std::shared_ptr<RedisLink> link_;
    boost::asio::steady_timer ping_timer_;
    std::chrono::steady_clock::time_point ping_sent_{};
    bool ping_outstanding_ = false;
};

}  // namespace murmika::backplane
