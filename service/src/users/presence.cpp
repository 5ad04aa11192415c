#include "users/presence.hpp"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <map>
#include <memory>

#include "hub/groups.hpp"
#include "hub/hub.hpp"
#include "hub/protocol.hpp"
#include "store/database.hpp"
#include "users/user_repository.hpp"

namespace murmika::users {

std::vector<std::string> PresenceAudience::groups_for(const std::string& user_id) const {
    std::vector<std::string> groups{hub::groups::user(user_id)};
    for (const auto& provider : providers_) {
        for (auto& group : provider(user_id)) {
            // Two providers may name the same group; keeping one copy means announce() publishes
            // to it once.
            if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
                groups.push_back(std::move(group));
            }
        }
    }
    return groups;
}

PresenceAudience& presence_audience() {
    static PresenceAudience audience;
    return audience;
}

bool is_valid_status(const std::string& status) {
    return status == "online" || status == "idle" || status == "dnd" || status == "offline";
}

PresenceTracker::~PresenceTracker() = default;

void PresenceTracker::share(backplane::RedisConnection& redis, const std::string& node_id) {
    shared_ = std::make_unique<SharedPresence>(
        *io_, redis, node_id,
        SharedPresence::Handlers{[this](const std::vector<std::string>& user_ids) {
                                     for (const auto& user_id : user_ids) refresh(user_id);
                                 },
                                 [this] { everyone_offline_but_here(); }});
    shared_->start();
}

void PresenceTracker::attach() {
    hub_.on_user_online([this](const std::string& user_id) {
        refresh(user_id);
        // Once the others can see the connection, once more: a node that meanwhile saw the
        // user's last connection elsewhere go may have stored "offline".
        if (shared_) shared_->opened_here(user_id, [this, user_id] { refresh(user_id); });
    });
    hub_.on_user_offline([this](const std::string& user_id) {
        if (shared_) {
            shared_->closed_here(user_id, [this, user_id] { refresh(user_id); });
        } else {
            refresh(user_id);
        }
    });
}

void PresenceTracker::refresh(const std::string& user_id) {
    if (hub_.is_online(user_id) || !shared_) {
        show(user_id, hub_.is_online(user_id));
        return;
    }
    shared_->online_anywhere(user_id, [this, user_id](bool connected) {
        // The answer may come after a connection opened here.
        show(user_id, connected || hub_.is_online(user_id));
    });
}

void PresenceTracker::everyone_offline_but_here() {
    // No other node is alive: what the store says of anyone not connected here is left over
    // from nodes that stopped. Nobody is connected to see the change, so nothing is announced.
    std::vector<std::string> stale;
    auto rows = db_.prepare("SELECT id FROM users WHERE presence <> 'offline'");
    while (rows.step()) stale.push_back(rows.text(0));
    for (const auto& user_id : stale) {
        if (hub_.is_online(user_id)) continue;
        db_.prepare("UPDATE users SET presence = 'offline' WHERE id = ?").bind_all(user_id).run();
    }
}

void PresenceTracker::show(const std::string& user_id, bool connected) {
    UserRepository users(db_);
    const auto user = users.find(user_id);
    if (!user) return;
    const auto shown = connected ? user->status : std::string("offline");
    if (shown == user->presence) return;
    users.set_presence(user_id, shown);
    if (!io_) {
        announce({{user_id, shown}});
        return;
    }
    if (batch_.note(user_id, user->presence, shown)) {
        // The timer lives in its own handler, so nothing is left behind when the loop ends first.
        auto timer = std::make_shared<boost::asio::steady_timer>(*io_, kWindow);
        timer->async_wait([this, timer](const boost::system::error_code& ec) {
            if (!ec) flush();
        });
    }
}

void PresenceTracker::flush() {
    announce(batch_.take());
}

void PresenceTracker::announce(const std::vector<PresenceBatch::Change>& changes) {
    // Each group's records in the order the users changed, encoded once per user.
    std::map<std::string, std::string, std::less<>> frames;
    for (const auto& change : changes) {
        const auto record = hub::protocol::invocation(
            "PresenceChanged",
            nlohmann::json::array({{{"userId", change.user_id}, {"status", change.status}}}));
        for (const auto& group : presence_audience().groups_for(change.user_id)) {
            frames[group] += record;
        }
    }
    for (auto& [group, records] : frames) hub_.publish_encoded(group, std::move(records));
    for (const auto& change : changes) presence_audience().changed(change.user_id, change.status);
}

}  // namespace murmika::users
