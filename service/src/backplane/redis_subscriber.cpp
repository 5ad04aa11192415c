/*
 * Keeps a set of wanted channels and drives the Redis link until the confirmed set matches it.
 * Callers change only the wanted set; reconcile() compares the two and sends one command, and the
 * answer comes back through on_push(), which updates the confirmed set and reconciles again in
 * case the wish changed meanwhile. While the link is down the wanted set alone is kept, and
 * on_ready() sends it whole once the link is back.
 */
#include "backplane/redis_subscriber.hpp"

#include <vector>

#include "backplane/redis_link.hpp"

namespace murmika::backplane {

RedisSubscriber::RedisSubscriber(boost::asio::io_context& io, RedisEndpoint endpoint,
                                 Handlers handlers)
    : handlers_(std::move(handlers)) {
    // The link calls back only while open, and it is closed before `this` goes.
    link_ = RedisLink::create(io, std::move(endpoint), "subscriber",
                              {[this] { on_ready(); },
                               [this](const std::string& why) {
                                   // Redis ties subscriptions to the connection, so both sets are
                                   // void once it is lost. They are cleared before the handler
                                   // runs, so subscribed() is already false inside on_lost.
                                   active_.clear();
                                   in_flight_.clear();
                                   if (handlers_.on_lost) handlers_.on_lost(why);
                               },
                               [this](const RedisReply& reply) { on_push(reply); }});
}

RedisSubscriber::~RedisSubscriber() {
    link_->close();
}

void RedisSubscriber::start() {
    link_->start();
}

bool RedisSubscriber::ready() const {
    return link_->ready();
}

bool RedisSubscriber::subscribed(std::string_view channel) const {
    return wanted_.contains(channel) && active_.contains(channel);
}

void RedisSubscriber::subscribe(const std::string& channel) {
    if (wanted_.insert(channel).second) reconcile(channel);
}

void RedisSubscriber::unsubscribe(const std::string& channel) {
    if (wanted_.erase(channel) > 0) reconcile(channel);
}

void RedisSubscriber::reconcile(const std::string& channel) {
    // With an answer pending nothing is sent, as on_push() comes back here. Subscribe, unsubscribe
    // and subscribe again in quick succession thus send one SUBSCRIBE, and its answer finds
    // nothing left to do.
    if (in_flight_.contains(channel) || !link_->ready()) return;
    const bool wanted = wanted_.contains(channel);
    if (wanted == active_.contains(channel)) return;
    if (link_->send_subscription({wanted ? "SUBSCRIBE" : "UNSUBSCRIBE", channel})) {
        in_flight_.insert(channel);
    }
}

void RedisSubscriber::on_ready() {
    active_.clear();
    in_flight_.clear();
    std::vector<std::string> command{"SUBSCRIBE"};
    const auto flush = [&] {
        if (command.size() == 1) return;
        if (link_->send_subscription(command)) {
            for (std::size_t i = 1; i < command.size(); ++i) in_flight_.insert(command[i]);
        }
        command.resize(1);
    };
    for (const auto& channel : wanted_) {
        command.push_back(channel);
        // The size counts the command word too, so this flushes at 257 elements: 300 wanted
        // channels go out as 256 and then 44.
        if (command.size() > kChannelsPerCommand) flush();
    }
    flush();
    // At this point the commands are sent but not confirmed; on_subscribed reports each channel
    // later.
    if (handlers_.on_ready) handlers_.on_ready();
}

void RedisSubscriber::on_push(const RedisReply& reply) {
    if (reply.kind != RedisReply::Kind::array || reply.elements.size() < 3) return;
    const auto& kind = reply.elements[0].text;
    const auto& channel = reply.elements[1].text;
    if (kind == "message") {
        // A message still on its way when we unsubscribed is not wanted any more.
        if (wanted_.contains(channel) && handlers_.on_message) {
            handlers_.on_message(channel, reply.elements[2].text);
        }
        return;
    }
    if (kind == "subscribe") {
        in_flight_.erase(channel);
        active_.insert(channel);
        if (wanted_.contains(channel) && handlers_.on_subscribed) handlers_.on_subscribed(channel);
    } else if (kind == "unsubscribe") {
        in_flight_.erase(channel);
        active_.erase(channel);
    } else {
        return;
    }
    reconcile(channel);
}

}  // namespace murmika::backplane
