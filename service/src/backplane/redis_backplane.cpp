/*
 * Joins the hub to the other nodes over two Redis connections: frames and control messages go out
 * as PUBLISH on the command connection, and what Redis passes on comes in through the subscriber,
 * where the channel's prefix decides whether it is a frame for a group or an order about one user.
 * The hub calls in through the relay methods, and the lambdas set up in the constructor call back
 * into the hub. Both connections share one flag, so an outage closes the hub's clients once.
 */
#include "backplane/redis_backplane.hpp"

#include <nlohmann/json.hpp>

#include "auth/base64url.hpp"

namespace murmika::backplane {
namespace {

constexpr std::string_view kGroupPrefix = "murmika:group:";
constexpr std::string_view kControlPrefix = "murmika:control:";
// A group with this prefix belongs to one user: opening "user:42" subscribes to
// "murmika:group:user:42" and also to "murmika:control:42".
constexpr std::string_view kUserGroupPrefix = "user:";
constexpr std::string_view kLostReason =
    "The service lost its link to the other service nodes; reconnecting.";

}  // namespace

std::string RedisBackplane::group_channel(std::string_view group) {
    return std::string(kGroupPrefix) + std::string(group);
}

std::string RedisBackplane::control_channel(std::string_view user_id) {
    return std::string(kControlPrefix) + std::string(user_id);
}

// used_tokens_ is built on commands_, so it has to stay declared after it. Either connection
// becoming ready clears connections_closed_, which lets the next loss close the hub's clients
// again.
RedisBackplane::RedisBackplane(boost::asio::io_context& io, const RedisEndpoint& endpoint,
                               hub::Hub& hub)
    : hub_(hub),
      node_(auth::random_token(12)),
      commands_(
          io, endpoint,
          {[this] { connections_closed_ = false; }, [this](const std::string& why) { lost(why); }}),
      subscriber_(
          io, endpoint,
          {[this] { connections_closed_ = false; }, [this](const std::string& why) { lost(why); },
           [this](const std::string& channel, const std::string& payload) {
               on_message(channel, payload);
           },
           [this](const std::string& channel) {
               const std::string_view name = channel;
               // Control channels use this subscriber too but are not groups, so they are filtered
               // out before the hub is told.
               if (name.starts_with(kGroupPrefix)) {
                   hub_.group_live(name.substr(kGroupPrefix.size()));
               }
           }}),
      used_tokens_(commands_) {
    hub_.set_relay(this);
    hub_.set_used_tokens(&used_tokens_);
}

RedisBackplane::~RedisBackplane() {
    // This body runs before the members are destroyed, so the hub has dropped both pointers by the
    // time used_tokens_ and the connections go.
    hub_.set_relay(nullptr);
    hub_.set_used_tokens(nullptr);
}

void RedisBackplane::start() {
    commands_.start();
    subscriber_.start();
}

bool RedisBackplane::ready() const {
    // One connection sends and the other receives, so a node with just one of them up could not
    // both publish and hear.
    return commands_.ready() && subscriber_.ready();
}

void RedisBackplane::opened(std::string_view group) {
    subscriber_.subscribe(group_channel(group));
    if (group.starts_with(kUserGroupPrefix)) {
        subscriber_.subscribe(control_channel(group.substr(kUserGroupPrefix.size())));
    }
}

bool RedisBackplane::live(std::string_view group) const {
    return subscriber_.subscribed(group_channel(group));
}

void RedisBackplane::closed(std::string_view group) {
    subscriber_.unsubscribe(group_channel(group));
    // Mirrors opened(): a user's group takes its control channel along.
    if (group.starts_with(kUserGroupPrefix)) {
        subscriber_.unsubscribe(control_channel(group.substr(kUserGroupPrefix.size())));
    }
}

void RedisBackplane::publish(std::string_view group, const hub::Frame& frame) {
    // No answer is awaited: a frame Redis does not take is lost, as pub/sub loses it anyway,
    // and a lost connection closes this node's hub connections so clients catch up.
    commands_.command({"PUBLISH", group_channel(group), *frame}, {});
}

void RedisBackplane::user_left_group(std::string_view user_id, std::string_view group) {
    send_control(user_id, {{"leave", group}});
}

void RedisBackplane::user_closed(std::string_view user_id, std::string_view reason) {
    send_control(user_id, {{"close", reason}});
}

void RedisBackplane::send_control(std::string_view user_id, const nlohmann::json& message) {
    auto body = message;
    // The caller's message is copied so the sender's id can be added. A user leaving "room1" gives
    // {"leave":"room1","node":"<id>"}, which on_control reads back.
    body["node"] = node_;
    commands_.command({"PUBLISH", control_channel(user_id), body.dump()}, {});
}

void RedisBackplane::on_message(const std::string& channel, const std::string& payload) {
    const std::string_view name = channel;
    if (name.starts_with(kGroupPrefix)) {
        hub_.deliver(name.substr(kGroupPrefix.size()),
                     std::make_shared<const std::string>(payload));
    } else if (name.starts_with(kControlPrefix)) {
        on_control(name.substr(kControlPrefix.size()), payload);
    }
}

void RedisBackplane::on_control(std::string_view user_id, const std::string& payload) {
    // With exceptions turned off, broken JSON comes back as a discarded value, which is not an
    // object and so is dropped by the next check.
    const auto message = nlohmann::json::parse(payload, nullptr, false);
    if (!message.is_object() || message.value("node", "") == node_) return;
    if (const auto leave = message.find("leave"); leave != message.end() && leave->is_string()) {
        hub_.remove_local_user_from_group(user_id, leave->get<std::string>());
    }
    if (const auto close = message.find("close"); close != message.end() && close->is_string()) {
        hub_.close_local_user(user_id, close->get<std::string>());
    }
}

void RedisBackplane::lost(const std::string&) {
    // Once per outage, though both connections notice it.
    if (connections_closed_) return;
    // Set before close_all so that a loss reported while the clients are being closed returns
    // early.
    connections_closed_ = true;
    hub_.close_all(kLostReason);
}

}  // namespace murmika::backplane
