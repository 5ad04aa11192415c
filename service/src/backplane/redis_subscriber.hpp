#pragma once

// The subscriber connection to Redis: the channels this node wants, and a callback per message.
// It keeps the wanted set itself, so after Redis comes back every channel is subscribed again,
// and at most one SUBSCRIBE or UNSUBSCRIBE per channel is in flight (a quick leave and rejoin
// cannot end with the channel silently dropped).

#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "backplane/redis_reply.hpp"
#include "backplane/redis_url.hpp"

namespace murmika::backplane {

class RedisLink;

class RedisSubscriber {
  public:
    struct Handlers {
        std::function<void()> on_ready;
        std::function<void(const std::string& why)> on_lost;
        std::function<void(const std::string& channel, const std::string& payload)> on_message;
        // Redis confirmed the subscription: messages published from now on arrive.
        std::function<void(const std::string& channel)> on_subscribed;
    };

    RedisSubscriber(boost::asio::io_context& io, RedisEndpoint endpoint, Handlers handlers);
    RedisSubscriber(const RedisSubscriber&) = delete;
    RedisSubscriber& operator=(const RedisSubscriber&) = delete;
    // No callback runs after this.
    ~RedisSubscriber();

    void start();
    bool ready() const;
    void subscribe(const std::string& channel);
    void unsubscribe(const std::string& channel);
    // Wanted and confirmed by Redis.
    bool subscribed(std::string_view channel) const;
    std::size_t wanted_count() const { return wanted_.size(); }

    // SUBSCRIBE commands carry at most this many channels (after a reconnect).
    static constexpr std::size_t kChannelsPerCommand = 256;

  private:
    void on_ready();
    void on_push(const RedisReply& reply);
    void reconcile(const std::string& channel);

    Handlers handlers_;
    std::shared_ptr<RedisLink> link_;
    std::set<std::string, std::less<>> wanted_;
    std::set<std::string, std::less<>> active_;     // confirmed by Redis
    std::set<std::string, std::less<>> in_flight_;  // a command sent, its answer not back
};

}  // namespace murmika::backplane
