/*
 * Connects this node's roster store to Redis: messages on the changes channel go to the store, and
 * messages on the back channel go to on_user_back. The store pointer is null until make_store
 * runs, so each use checks it first. Whoever receives the store must keep it alive while messages
 * can still arrive, since only a plain pointer stays here.
 */
#include "voice/roster_sharing.hpp"

namespace murmika::voice {

backplane::RedisSubscriber::Handlers RosterSharing::handlers() {
    backplane::RedisSubscriber::Handlers handlers;
    handlers.on_message = [this](const std::string& from, const std::string& payload) {
        if (from == channel_) {
            if (store_) store_->on_change(payload);
            return;
        }
        // "node user": news from the other nodes only.
        const auto space = payload.rfind(' ');
        // The split is at the last space, so a node id may contain spaces but a user id may not:
        // "node 1 u7" gives "node 1" and "u7".
        if (from != kBackChannel || space == std::string::npos || !on_user_back) return;
        if (payload.compare(0, space, node_) != 0) on_user_back(payload.substr(space + 1));
    };
    // Messages may have been missed while unsubscribed: read everything once subscribed again.
    handlers.on_subscribed = [this](const std::string& which) {
        if (store_ && which == channel_) store_->resync();
    };
    return handlers;
}

RosterSharing::RosterSharing(boost::asio::io_context& io, const backplane::RedisEndpoint& endpoint,
                             const std::string& node_id)
    : commands_(io, endpoint,
                {[this] {
                     if (store_) store_->resync();
                 },
                 {}}),
      lease_(commands_, std::string(kLeaseKey), node_id),
      channel_(std::string(RedisRosterStore::kDefaultPrefix) + "changes"),
      node_(node_id),
      subscriber_(io, endpoint, handlers()) {}

std::unique_ptr<RosterStore> RosterSharing::make_store() {
    auto store = std::make_unique<RedisRosterStore>(commands_);
    store_ = store.get();
    return store;
}

void RosterSharing::start() {
    commands_.start();
    subscriber_.start();
    subscriber_.subscribe(channel_);
    subscriber_.subscribe(std::string(kBackChannel));
}

void RosterSharing::user_back(const std::string& user_id) {
    // Redis delivers this to the publishing node too, which is why the handler compares the node
    // id.
    commands_.command({"PUBLISH", kBackChannel, node_ + " " + user_id},
                      [](const backplane::RedisResult&) {});
}

}  // namespace murmika::voice
