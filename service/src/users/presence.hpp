#pragma once

// What other people see of a user's presence: the status the user chose while at least one of
// their hub connections is open, "offline" otherwise. Changes reach everyone who can see the
// user through "PresenceChanged"; areas that know more audiences (servers a user belongs to)
// add them with add_audience. The stored presence changes at once; announcements are gathered
// over a short window and each audience group gets them in one frame (presence_batch.hpp).
//
// With several nodes, "at least one connection" means on any node (shared_presence.hpp), and
// announcements go out through the hub's publish, which reaches every node.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "users/presence_batch.hpp"
#include "users/shared_presence.hpp"

namespace boost::asio {
class io_context;
}
namespace murmika::store {
class Database;
}
namespace murmika::hub {
class Hub;
}
namespace murmika::backplane {
class RedisConnection;
}

namespace murmika::users {

class PresenceAudience {
  public:
    // Returns the hub groups that should hear about this user (e.g. "server:..." groups).
    using Provider = std::function<std::vector<std::string>(const std::string& user_id)>;

    // Called with the user id and the shown status after every presence change.
    using Listener = std::function<void(const std::string& user_id, const std::string& status)>;

    void add(Provider provider) { providers_.push_back(std::move(provider)); }
    void on_change(Listener listener) { listeners_.push_back(std::move(listener)); }
    void changed(const std::string& user_id, const std::string& status) const {
        for (const auto& listener : listeners_) listener(user_id, status);
    }
    // The user's own group plus every group the providers name, without repeats.
    std::vector<std::string> groups_for(const std::string& user_id) const;

  private:
    std::vector<Provider> providers_;
    std::vector<Listener> listeners_;
};

// The one audience used by presence and profile events; areas add providers at install time.
PresenceAudience& presence_audience();

bool is_valid_status(const std::string& status);

class PresenceTracker {
  public:
    static constexpr auto kWindow = std::chrono::milliseconds(100);

    // Without an event loop (`io` null) every change is announced at once.
    PresenceTracker(store::Database& db, hub::Hub& hub, boost::asio::io_context* io)
        : db_(db), hub_(hub), io_(io) {}
    ~PresenceTracker();

    // Several nodes: connections are counted in `redis` too, under this node's id. Before
    // attach(); needs the event loop.
    void share(backplane::RedisConnection& redis, const std::string& node_id);
    // Hooks the hub's first-connection / last-disconnection signals.
    void attach();
    // After the user chose a status: recompute what others see and announce it when it changed.
    void refresh(const std::string& user_id);

  private:
    // Stores and announces what others see of the user, given whether they are connected.
    void show(const std::string& user_id, bool connected);
    void everyone_offline_but_here();
    void flush();
    void announce(const std::vector<PresenceBatch::Change>& changes);

    store::Database& db_;
    hub::Hub& hub_;
    boost::asio::io_context* io_;
    PresenceBatch batch_;
    std::unique_ptr<SharedPresence> shared_;
};

}  // namespace murmika::users
