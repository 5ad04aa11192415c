// Plugs friends, profiles and conversations into the service: routes, hub methods, and the
// audiences of presence and profile changes (friends, people with a pending request, and
// conversation partners).

#include <memory>

#include "app/areas.hpp"
#include "app/service_context.hpp"
#include "conversations/conversation_routes.hpp"
#include "friends/friend_routes.hpp"
#include "friends/relationships.hpp"
#include "hub/groups.hpp"
#include "servers/hub_bridge.hpp"
#include "users/presence.hpp"

namespace murmika::friends {
namespace {

struct FriendsArea {
    explicit FriendsArea(app::ServiceContext& service)
        : events(service.hub), context{service.db, events, &service.uploads} {}
    servers::HubCommunityEvents events;
    servers::CommunityContext context;
};

// Everyone who shows this user somewhere outside servers.
std::vector<std::string> people_who_see(store::Database& db, const std::string& user_id) {
    auto s = db.prepare(
        "SELECT CASE WHEN requester_id = ?1 THEN addressee_id ELSE requester_id END "
        "FROM friendships WHERE (requester_id = ?1 OR addressee_id = ?1) AND status <> 'rejected' "
        "UNION SELECT other.user_id FROM conversation_members mine JOIN conversation_members other "
        "ON other.conversation_id = mine.conversation_id AND other.user_id <> ?1 "
        "WHERE mine.user_id = ?1");
    s.bind_all(user_id);
    std::vector<std::string> groups;
    while (s.step()) groups.push_back(hub::groups::user(s.text(0)));
    return groups;
}

void install(app::ServiceContext& service) {
    // Lives as long as the process: routes and hub methods keep references to it.
    static std::unique_ptr<FriendsArea> area;
    area = std::make_unique<FriendsArea>(service);
    auto& c = area->context;
    c.preview_resolver = service.link_previews;
    register_friend_routes(service.router, c);
    register_profile_routes(service.router, c);
    conversations::register_conversation_routes(service.router, c);
    conversations::register_conversation_message_routes(service.router, c);
    conversations::register_conversation_hub_methods(service.hub, c);
    users::presence_audience().add(
        [&db = service.db](const std::string& user_id) { return people_who_see(db, user_id); });
    users::presence_audience().on_change(
        [&db = service.db, &hub = service.hub](const std::string& user_id,
                                               const std::string& status) {
            const nlohmann::json payload = {{"userId", user_id}, {"status", status}};
            for (const auto& friend_id : friend_ids(db, user_id)) {
                hub.publish(hub::groups::user(friend_id), "FriendPresenceChanged", payload);
            }
        });
}

const bool registered = app::register_area({"friends", &install});

}  // namespace
}  // namespace murmika::friends
