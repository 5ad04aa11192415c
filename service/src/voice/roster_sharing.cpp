#include "voice/roster_sharing.hpp"

#include <unistd.h>

#include <array>

namespace murmika::voice {

namespace {

// Unique among the nodes, which is all the lease needs.
std::string node_or_default(const std::string& node_id) {
    if (!node_id.empty()) return node_id;
    std::array<char, 256> host{};
    if (::gethostname(host.data(), host.size() - 1) != 0) host[0] = '\0';
    return std::string(host.data()) + "/" + std::to_string(::getpid());
}

backplane::RedisSubscriber::Handlers feed(RedisRosterStore** store, const std::string& channel) {
    backplane::RedisSubscriber::Handlers handlers;
    handlers.on_message = [store, channel](const std::string& from, const std::string& payload) {
        if (*store && from == channel) (*store)->on_change(payload);
    };
    // Messages may have been missed while unsubscribed: read everything once subscribed again.
    handlers.on_subscribed = [store, channel](const std::string& which) {
        if (*store && which == channel) (*store)->resync();
    };
    return handlers;
}

}  // namespace

RosterSharing::RosterSharing(boost::asio::io_context& io, const backplane::RedisEndpoint& endpoint,
                             const std::string& node_id)
    : commands_(io, endpoint,
                {[this] {
                     if (store_) store_->resync();
                 },
                 {}}),
      lease_(commands_, std::string(kLeaseKey), node_or_default(node_id)),
      channel_(std::string(RedisRosterStore::kDefaultPrefix) + "changes"),
      subscriber_(io, endpoint, feed(&store_, channel_)) {}

std::unique_ptr<RosterStore> RosterSharing::make_store() {
    auto store = std::make_unique<RedisRosterStore>(commands_);
    store_ = store.get();
    return store;
}

void RosterSharing::start() {
    commands_.start();
    subscriber_.start();
    subscriber_.subscribe(channel_);
}

}  // namespace murmika::voice
