#include "messages/channel_audience.hpp"

namespace murmika::messages {

std::vector<Viewer> channel_viewers(store::Database& db, const servers::ChannelRow& channel) {
    const auto server = servers::find_server(db, channel.serverId);
    if (!server) return {};
    std::vector<std::pair<std::string, bool>> members;
    auto s = db.prepare("SELECT user_id, mentions_enabled FROM server_members WHERE server_id = ?");
    s.bind_all(channel.serverId);
    while (s.step()) members.emplace_back(s.text(0), s.boolean(1));
    std::vector<Viewer> viewers;
    for (const auto& [userId, mentions] : members) {
        const auto access = servers::load_member(db, *server, userId);
        if (!access) continue;
        const auto perms = servers::channel_permissions(db, *access, channel);
        if (perms.has(permissions::Permission::ViewChannel))
            viewers.push_back({userId, perms, mentions});
    }
    return viewers;
}

void publish_to_viewers(servers::CommunityContext& c, const servers::ChannelRow& channel,
                        std::string_view event, const nlohmann::json& payload) {
    const auto viewers = channel_viewers(c.db, channel);
    if (static_cast<std::int64_t>(viewers.size()) ==
        servers::member_count(c.db, channel.serverId)) {
        c.events.to_server(channel.serverId, event, payload);
        return;
    }
    for (const auto& viewer : viewers) c.events.to_user(viewer.userId, event, payload);
}

void publish_to_each_viewer(
    servers::CommunityContext& c, const servers::ChannelRow& channel, std::string_view event,
    const std::function<nlohmann::json(const std::string& userId)>& payload) {
    for (const auto& viewer : channel_viewers(c.db, channel)) {
        c.events.to_user(viewer.userId, event, payload(viewer.userId));
    }
}

}  // namespace murmika::messages
