#pragma once

// One connection to Redis that keeps itself up: resolves the host without blocking the loop,
// connects with a time limit, signs in (AUTH) and picks the database (SELECT) before it calls
// itself ready, and after a loss tries again with a growing pause (100 ms doubling to 5 s). The
// command connection and the subscriber are both built on it. Everything runs on the one
// io_context given; no method may be called from another thread.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backplane/redis_reply.hpp"
#include "backplane/redis_url.hpp"

struct redisAsyncContext;

namespace murmika::backplane {

class AsioRedisEvents;

class RedisLink : public std::enable_shared_from_this<RedisLink> {
  public:
    struct Handlers {
        std::function<void()> on_ready;                       // signed in, commands may go
        std::function<void(const std::string& why)> on_lost;  // was ready, is not any more
        // Replies hiredis routes to subscriptions (subscribe confirmations and messages).
        std::function<void(const RedisReply&)> on_push;
    };
    using Callback = std::function<void(const RedisResult&)>;

    // `role` names the link in log lines ("commands", "subscriber").
    static std::shared_ptr<RedisLink> create(boost::asio::io_context& io, RedisEndpoint endpoint,
                                             std::string role, Handlers handlers);
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;
    ~RedisLink();

    void start();
    // Ends the link for good; no handler or callback runs afterwards.
    void close();
    bool ready() const { return ready_; }
    // Drops the connection and connects again (an answer did not come in time).
    void reconnect(const std::string& why) {
        if (!closed_ && context_) lose(why);
    }

    // Sends a command when ready; otherwise `callback` is called at once with a disconnected
    // error. Every callback runs exactly once (with an error if the link goes first), unless
    // the link is closed.
    void send(const std::vector<std::string>& argv, Callback callback);
    // SUBSCRIBE / UNSUBSCRIBE: their replies come to on_push. False when not ready.
    bool send_subscription(const std::vector<std::string>& argv);

    // How long to wait for a connection and signing in, and the pauses between attempts.
    static constexpr std::chrono::milliseconds kConnectTimeout{3000};
    static constexpr std::chrono::milliseconds kFirstRetry{100};
    static constexpr std::chrono::milliseconds kLongestRetry{5000};

  private:
    struct Pending;

    RedisLink(boost::asio::io_context& io, RedisEndpoint endpoint, std::string role,
              Handlers handlers);
    void resolve();
    void connect(const std::string& address);
    void sign_in();
    void become_ready();
    void lose(const std::string& why);
    void retry_later();
    void drop_context();
    bool write(const std::vector<std::string>& argv, void (*fn)(redisAsyncContext*, void*, void*),
               void* privdata);

    static void on_connected(const redisAsyncContext* context, int status);
    static void on_disconnected(const redisAsyncContext* context, int status);
    static void on_reply(redisAsyncContext* context, void* reply, void* privdata);
    static void on_push_reply(redisAsyncContext* context, void* reply, void* privdata);

    boost::asio::io_context& io_;
    const RedisEndpoint endpoint_;
    const std::string role_;
    Handlers handlers_;
    boost::asio::ip::tcp::resolver resolver_;
    boost::asio::steady_timer timer_;  // the connect limit, then the pause before a retry
    redisAsyncContext* context_ = nullptr;
    std::shared_ptr<AsioRedisEvents> events_;
    std::chrono::milliseconds next_retry_ = kFirstRetry;
    bool ready_ = false;
    bool closed_ = false;
    bool announced_ready_ = false;  // on_lost only follows an on_ready
    std::string last_problem_;      // logged once per distinct problem, not every retry
};

}  // namespace murmika::backplane
