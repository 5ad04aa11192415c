/*
 * Works out the status others see from the chosen status and the hub's connection state, and
 * stores and publishes it when it differs from the last one. Hub signals and direct calls share
 * refresh(), which leads to announce() and the audience's groups and listeners.
 */
#include "users/presence.hpp"

#include <algorithm>

#include "hub/groups.hpp"
#include "hub/hub.hpp"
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

// The callbacks hold this, so the tracker must outlive their use by the hub.
void PresenceTracker::attach() {
    hub_.on_user_online([this](const std::string& user_id) { refresh(user_id); });
    hub_.on_user_offline([this](const std::string& user_id) { refresh(user_id); });
}

void PresenceTracker::refresh(const std::string& user_id) {
    UserRepository users(db_);
    const auto user = users.find(user_id);
    if (!user) return;
    // The chosen status is left untouched: a "dnd" user shows "offline" when disconnected and
    // "dnd" again on return.
    const auto shown = hub_.is_online(user_id) ? user->status : std::string("offline");
    if (shown == user->presence) return;
    users.set_presence(user_id, shown);
    announce(user_id, shown);
}

void PresenceTracker::announce(const std::string& user_id, const std::string& shown) {
    const nlohmann::json payload = {{"userId", user_id}, {"status", shown}};
    for (const auto& group : presence_audience().groups_for(user_id)) {
        hub_.publish(group, "PresenceChanged", payload);
    }
    presence_audience().changed(user_id, shown);
}

}  // namespace murmika::users
