#pragma once

// The hub's relay through Redis, for several service nodes. Each group this node has members in
// is a subscribed channel; a publish is PUBLISHed once (the frame as the clients receive it)
// and every node, this one included, writes it to its members as Redis hands it out, so a
// group's frames arrive in one order everywhere. A control channel per user, subscribed while
// the user has connections here, carries "leave group" and "close connection" so kicks, bans
// and lost view permission act on every node.
//
// Pub/sub is at-most-once and the database is the record: when this node loses Redis it closes
// its hub connections with reconnect allowed (clients catch up from the database on their
// return) and takes new ones again once both Redis connections are back. Negotiated tokens are
// marked used in Redis too, so any node accepts a negotiation made on another, once.

#include <boost/asio/io_context.hpp>
#include <string>
#include <string_view>

#include "backplane/redis_connection.hpp"
#include "backplane/redis_subscriber.hpp"
#include "backplane/redis_url.hpp"
#include "backplane/redis_used_tokens.hpp"
#include "hub/group_relay.hpp"

namespace murmika::backplane {

class RedisBackplane final : public hub::GroupRelay {
  public:
    // Attaches itself to `hub` and detaches when it goes.
    RedisBackplane(boost::asio::io_context& io, const RedisEndpoint& endpoint, hub::Hub& hub);
    RedisBackplane(const RedisBackplane&) = delete;
    RedisBackplane& operator=(const RedisBackplane&) = delete;
    ~RedisBackplane() override;

    void start();
    // The command connection, for others that keep shared state in the same Redis.
    RedisConnection& redis() { return commands_; }

    bool ready() const override;
    void opened(std::string_view group) override;
    bool live(std::string_view group) const override;
    void closed(std::string_view group) override;
    void publish(std::string_view group, const hub::Frame& frame) override;
    void user_left_group(std::string_view user_id, std::string_view group) override;
    void user_closed(std::string_view user_id, std::string_view reason) override;

    // The channel names, shared by every node.
    static std::string group_channel(std::string_view group);
    static std::string control_channel(std::string_view user_id);

  private:
    void on_message(const std::string& channel, const std::string& payload);
    void on_control(std::string_view user_id, const std::string& payload);
    void send_control(std::string_view user_id, const nlohmann::json& message);
    void lost(const std::string& why);

    hub::Hub& hub_;
    const std::string node_;  // this process, so it skips its own control messages
    RedisConnection commands_;
    RedisSubscriber subscriber_;
    RedisUsedTokens used_tokens_;
    bool connections_closed_ = false;
};

}  // namespace murmika::backplane
