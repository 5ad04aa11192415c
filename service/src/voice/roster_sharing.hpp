#pragma once

// What the nodes of a cluster need to keep voice rosters together: a command connection to the
// backplane's Redis for the roster scripts and the upkeep lease, and a subscriber that feeds the
// changes channel to this node's copy. The copy is read whole again whenever either connection
// comes (back): changes published while the subscriber was away would otherwise be missing.
//
// It also tells the other nodes when a user in a room opens a hub connection here: a node where
// that user's connections closed a moment ago (the client moved to another node) then keeps
// their voice session instead of ending it as a crashed client's.

#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <string>

#include "backplane/redis_connection.hpp"
#include "backplane/redis_subscriber.hpp"
#include "backplane/redis_url.hpp"
#include "voice/redis_leader_lease.hpp"
#include "voice/redis_roster_store.hpp"

namespace murmika::voice {

class RosterSharing {
  public:
    static constexpr std::string_view kLeaseKey = "murmika:voice:leader";
    static constexpr std::string_view kBackChannel = "murmika:voice:back";

    RosterSharing(boost::asio::io_context& io, const backplane::RedisEndpoint& endpoint,
                  const std::string& node_id);
    RosterSharing(const RosterSharing&) = delete;
    RosterSharing& operator=(const RosterSharing&) = delete;

    // The store for this node's voice rooms; call once, before `start`.
    std::unique_ptr<RosterStore> make_store();
    Leadership& leadership() { return lease_; }
    void start();
    // Both connections up and both channels subscribed.
    bool ready() const {
        return commands_.ready() && subscriber_.subscribed(channel_) &&
               subscriber_.subscribed(kBackChannel);
    }

    // The user has a hub connection on this node again; `on_user_back` runs on every other node.
    void user_back(const std::string& user_id);
    std::function<void(const std::string& user_id)> on_user_back;

  private:
    backplane::RedisSubscriber::Handlers handlers();

    backplane::RedisConnection commands_;
    RedisLeaderLease lease_;
    RedisRosterStore* store_ = nullptr;  // owned by the voice rooms
    std::string channel_;
    std::string node_;
    backplane::RedisSubscriber subscriber_;
};

}  // namespace murmika::voice
