#pragma once

// Presence across several nodes. Each node keeps in Redis which users have a hub connection on
// it (a hash per node) and beats every couple of seconds (a score in one sorted set of nodes);
// a user is online while some living node has them. A node that stops beating is dead: the next
// node to beat takes its users (one script, so exactly one node does) and has their presence
// worked out again, so a crash leaves nobody shown online. Starting a node marks nobody offline,
// except when it finds no other node alive: then nobody can be connected anywhere else.
//
// Each beat writes the node's whole set again, so after Redis was away (and came back empty, or
// missed changes) the shared state is whole again within one beat.
//
// Everything runs on the service thread. Nothing here outlives the event loop's handlers: the
// beat's timer lives in its own handler.

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}
namespace murmika::backplane {
class RedisConnection;
}

namespace murmika::users {

struct SharedPresenceTiming {
    std::chrono::milliseconds beat_every{2000};
    std::chrono::milliseconds dead_after{10000};  // a few beats missed, not one late
};

class SharedPresence {
  public:
    using Timing = SharedPresenceTiming;

    struct Handlers {
        // Users whose presence must be worked out again (their node died, or this node's
        // previous run did).
        std::function<void(const std::vector<std::string>& user_ids)> recheck;
        // The first beat found no other node alive: whatever the store says, only users
        // connected here are online.
        std::function<void()> alone;
    };

    // `redis` must outlive every handler of `io`.
    SharedPresence(boost::asio::io_context& io, backplane::RedisConnection& redis,
                   std::string node_id, Handlers handlers, Timing timing = {});
    SharedPresence(const SharedPresence&) = delete;
    SharedPresence& operator=(const SharedPresence&) = delete;

    void start();
    // This node's hub: a user's first connection here / their last one went. `then` runs once
    // Redis knows (or could not be told).
    void opened_here(const std::string& user_id, std::function<void()> then);
    void closed_here(const std::string& user_id, std::function<void()> then);
    // Whether some living node has the user; answered on the service thread.
    void online_anywhere(const std::string& user_id, std::function<void(bool)> answer);

  private:
    struct State;
    static void beat(const std::shared_ptr<State>& state);
    std::string dead_after_ms() const;
    std::shared_ptr<State> state_;
};

}  // namespace murmika::users
