#include "servers/hub_bridge.hpp"

#include "hub/groups.hpp"
#include "servers/server_access.hpp"

namespace murmika::servers {

using permissions::Permission;

void HubCommunityEvents::to_server(const std::string& serverId, std::string_view event,
                                   const nlohmann::json& payload) {
    hub_.publish(hub::groups::server(serverId), event, payload);
}

void HubCommunityEvents::to_channel(const std::string& channelId, std::string_view event,
                                    const nlohmann::json& payload) {
    hub_.publish(hub::groups::channel(channelId), event, payload);
}

void HubCommunityEvents::to_user(const std::string& userId, std::string_view event,
                                 const nlohmann::json& payload) {
    hub_.publish(hub::groups::user(userId), event, payload);
}

void HubCommunityEvents::to_conversation(const std::string& conversationId, std::string_view event,
                                         const nlohmann::json& payload) {
    hub_.publish(hub::groups::conversation(conversationId), event, payload);
}

void HubCommunityEvents::to_users(const std::vector<std::string>& user_ids, std::string_view event,
                                  const nlohmann::json& payload) {
    std::vector<std::string> groups;
    groups.reserve(user_ids.size());
    for (const auto& userId : user_ids) groups.push_back(hub::groups::user(userId));
    hub_.publish_to_groups(groups, event, payload);
}

void HubCommunityEvents::remove_from_server(const std::string& userId, const std::string& serverId,
                                            const std::vector<std::string>& channel_ids) {
    hub_.remove_user_from_group(userId, hub::groups::server(serverId));
    for (const auto& channelId : channel_ids) {
        hub_.remove_user_from_group(userId, hub::groups::channel(channelId));
    }
}

void HubCommunityEvents::remove_from_channels(const std::string& userId,
                                              const std::vector<std::string>& channel_ids) {
    for (const auto& channelId : channel_ids) {
        hub_.remove_user_from_group(userId, hub::groups::channel(channelId));
    }
}

void prune_channel_groups(CommunityContext& community, const std::string& serverId) {
    const auto server = find_server(community.db, serverId);
    if (!server) return;
    std::vector<ChannelRow> channels;
    for (const auto& id : channel_ids_of(community.db, serverId)) {
        if (auto channel = find_channel(community.db, id)) channels.push_back(std::move(*channel));
    }
    std::vector<std::string> users;
    auto s = community.db.prepare("SELECT user_id FROM server_members WHERE server_id = ?");
    s.bind_all(serverId);
    while (s.step()) users.push_back(s.text(0));
    for (const auto& userId : users) {
        const auto member = load_member(community.db, *server, userId);
        if (!member) continue;
        std::vector<std::string> hidden;
        for (const auto& channel : channels) {
            if (!channel_permissions(community.db, *member, channel)
                     .has(permissions::Permission::ViewChannel))
                hidden.push_back(channel.id);
        }
        if (!hidden.empty()) community.events.remove_from_channels(userId, hidden);
    }
}

std::vector<std::string> channel_ids_of(store::Database& db, const std::string& serverId) {
    std::vector<std::string> ids;
    auto s = db.prepare("SELECT id FROM channels WHERE server_id = ?");
    s.bind_all(serverId);
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

namespace {

// The caller's permissions in a channel, or a refusal that reveals nothing about it.
permissions::PermissionSet visible_channel(store::Database& db, const std::string& userId,
                                           const std::string& channelId) {
    const auto channel = find_channel(db, channelId);
    const auto server = channel ? find_server(db, channel->serverId) : std::nullopt;
    const auto member = server ? load_member(db, *server, userId) : std::nullopt;
    if (!member) throw hub::HubError("Channel not found.");
    const auto perms = channel_permissions(db, *member, *channel);
    if (!perms.has(Permission::ViewChannel)) throw hub::HubError("Channel not found.");
    return perms;
}

}  // namespace

void register_hub_methods(hub::Hub& hub, CommunityContext& c) {
    hub.add_method("JoinServer", [&hub, &c](const hub::Caller& caller, const nlohmann::json& args) {
        const auto serverId = hub::string_argument(args, 0);
        if (!is_member(c.db, serverId, caller.user_id)) throw hub::HubError("Server not found.");
        hub.join(caller.connection_id, hub::groups::server(serverId));
        return nlohmann::json();
    });
    hub.add_method("LeaveServer", [&hub](const hub::Caller& caller, const nlohmann::json& args) {
        hub.leave(caller.connection_id, hub::groups::server(hub::string_argument(args, 0)));
        return nlohmann::json();
    });
    hub.add_method("JoinChannel",
                   [&hub, &c](const hub::Caller& caller, const nlohmann::json& args) {
                       const auto channelId = hub::string_argument(args, 0);
                       visible_channel(c.db, caller.user_id, channelId);
                       hub.join(caller.connection_id, hub::groups::channel(channelId));
                       return nlohmann::json();
                   });
    hub.add_method("LeaveChannel", [&hub](const hub::Caller& caller, const nlohmann::json& args) {
        hub.leave(caller.connection_id, hub::groups::channel(hub::string_argument(args, 0)));
        return nlohmann::json();
    });
    hub.add_method(
        "StartTyping", [&hub, &c](const hub::Caller& caller, const nlohmann::json& args) {
            const auto channelId = hub::string_argument(args, 0);
            const auto perms = visible_channel(c.db, caller.user_id, channelId);
            if (!perms.has(Permission::SendMessages)) throw hub::HubError("Not allowed.");
            auto s = c.db.prepare("SELECT username, display_name FROM users WHERE id = ?");
            s.bind_all(caller.user_id);
            if (!s.step()) throw hub::HubError("Not allowed.");
            hub.publish(hub::groups::channel(channelId), "TypingStarted",
                        {{"channelId", channelId},
                         {"userId", caller.user_id},
                         {"username", s.text(0)},
                         {"displayName", s.text(1)}});
            return nlohmann::json();
        });
}

}  // namespace murmika::servers
