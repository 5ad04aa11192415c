#include "users/presence.hpp"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <map>
#include <memory>

#include "hub/groups.hpp"
#include "hub/hub.hpp"
#include "hub/protocol.hpp"
#include "users/user_repository.hpp"

namespace murmika::users {

std::vector<std::string> PresenceAudience::groups_for(const std::string& user_id) const {
    std::vector<std::string> groups{hub::groups::user(user_id)};
    for (const auto& provider : providers_) {
        for (auto& group : provider(user_id)) {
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

void PresenceTracker::attach() {
    hub_.on_user_online([this](const std::string& user_id) { refresh(user_id); });
    hub_.on_user_offline([this](const std::string& user_id) { refresh(user_id); });
}

void PresenceTracker::refresh(const std::string& user_id) {
    UserRepository users(db_);
    const auto user = users.find(user_id);
    if (!user) return;
    const auto shown = hub_.is_online(user_id) ? user->status : std::string("offline");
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
