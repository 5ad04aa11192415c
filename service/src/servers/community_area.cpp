// Plugs the community areas (servers, channels, roles, members, messages, custom emoji,
// notifications, invites, bots, voice) into the service: one shared context, their routes and hub
// methods.

#include <memory>

#include "app/areas.hpp"
#include "app/service_context.hpp"
#include "bots/bot_routes.hpp"
#include "channels/channel_routes.hpp"
#include "emojis/emoji_routes.hpp"
#include "hub/groups.hpp"
#include "invites/invite_routes.hpp"
#include "members/member_routes.hpp"
#include "members/moderation_routes.hpp"
#include "messages/message_routes.hpp"
#include "notifications/notification_routes.hpp"
#include "roles/role_routes.hpp"
#include "servers/hub_bridge.hpp"
#include "servers/server_routes.hpp"
#include "users/presence.hpp"
#include "voice/voice_routes.hpp"

namespace murmika::servers {
namespace {

struct CommunityArea {
    explicit CommunityArea(app::ServiceContext& service)
        : events(service.hub), context{service.db, events, &service.uploads} {}
    HubCommunityEvents events;
    CommunityContext context;
};

// A node of a cluster shares its voice rosters through the backplane's Redis.
std::optional<voice::VoiceSharing> voice_sharing(const app::ServiceContext& service) {
    if (!service.backplane) return std::nullopt;
    return voice::VoiceSharing{*service.backplane, service.config.node_id};
}

void install(app::ServiceContext& service) {
    // Lives as long as the process: routes and hub methods keep references to it.
    static std::unique_ptr<CommunityArea> area;
    area = std::make_unique<CommunityArea>(service);
    auto& c = area->context;
    c.preview_resolver = service.link_previews;
    c.shared_redis = service.shared_redis;
    register_server_routes(service.router, c);
    register_server_media_routes(service.router, c);
    channels::register_channel_routes(service.router, c);
    roles::register_role_routes(service.router, c);
    members::register_member_routes(service.router, c);
    members::register_moderation_routes(service.router, c);
    messages::register_message_routes(service.router, c);
    messages::register_reaction_routes(service.router, c);
    emojis::register_emoji_routes(service.router, c);
    messages::register_search_routes(service.router, c);
    messages::register_read_state_routes(service.router, c);
    notifications::register_notification_routes(service.router, c);
    invites::register_invite_routes(service.router, c);
    bots::register_bot_routes(service.router, c);
    voice::register_voice_routes(service.router, c, service.config.media_server, service.io,
                                 service.hub, voice_sharing(service));
    register_hub_methods(service.hub, c);
    // Fellow members see a user's status and profile changes live.
    users::presence_audience().add([&db = service.db](const std::string& user_id) {
        std::vector<std::string> groups;
        auto s = db.prepare("SELECT server_id FROM server_members WHERE user_id = ?");
        s.bind_all(user_id);
        while (s.step()) groups.push_back(hub::groups::server(s.text(0)));
        return groups;
    });
}

const bool registered = app::register_area({"community", &install});

}  // namespace
}  // namespace murmika::servers
