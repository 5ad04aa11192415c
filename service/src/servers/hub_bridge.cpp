/*
 * Publishes community events to hub groups and registers the hub methods through which a
 * connection enters or leaves the server and channel groups. Group names come from the hub::groups
 * helpers in every case, so joining, publishing and removal meet on the same name. Access is
 * checked when a connection joins, not when an event goes out to the group. A member who loses
 * access therefore keeps receiving events until remove_from_server or remove_from_channels takes
 * them out, and prune_channel_groups works out the latter for a whole server.
 */
#include "servers/hub_bridge.hpp"

#include "hub/groups.hpp"
#include "servers/server_access.hpp"

namespace murmika::servers {

using permissions::Permission;

void HubCommunityEvents::to_server(const std::string& server_id, std::string_view event,
                                   const nlohmann::json& payload) {
    hub_.publish(hub::groups::server(server_id), event, payload);
}

void HubCommunityEvents::to_channel(const std::string& channel_id, std::string_view event,
                                    const nlohmann::json& payload) {
    hub_.publish(hub::groups::channel(channel_id), event, payload);
}

void HubCommunityEvents::to_user(const std::string& user_id, std::string_view event,
                                 const nlohmann::json& payload) {
    hub_.publish(hub::groups::user(user_id), event, payload);
}

void HubCommunityEvents::to_conversation(const std::string& conversation_id, std::string_view event,
                                         const nlohmann::json& payload) {
    hub_.publish(hub::groups::conversation(conversation_id), event, payload);
}

// Replaces the base class's loop of single sends with one publish over all the users' groups, so
// the payload is handed to the hub once.
void HubCommunityEvents::to_users(const std::vector<std::string>& user_ids, std::string_view event,
                                  const nlohmann::json& payload) {
    std::vector<std::string> groups;
    groups.reserve(user_ids.size());
    for (const auto& user_id : user_ids) groups.push_back(hub::groups::user(user_id));
    hub_.publish_to_groups(groups, event, payload);
}

// A server's group and its channels' groups are separate, so leaving the first does not end the
// others. The channel ids come from the caller; when the channels themselves are being deleted,
// they have to be read with channel_ids_of while the rows still exist.
void HubCommunityEvents::remove_from_server(const std::string& user_id,
                                            const std::string& server_id,
                                            const std::vector<std::string>& channel_ids) {
    hub_.remove_user_from_group(user_id, hub::groups::server(server_id));
    for (const auto& channel_id : channel_ids) {
        hub_.remove_user_from_group(user_id, hub::groups::channel(channel_id));
    }
}

void HubCommunityEvents::remove_from_channels(const std::string& user_id,
                                              const std::vector<std::string>& channel_ids) {
    for (const auto& channel_id : channel_ids) {
        hub_.remove_user_from_group(user_id, hub::groups::channel(channel_id));
    }
}

// Recomputes every member's view of every channel from the database, so it has to run after the
// changed roles or overrides are written. It only removes: a member who gains a channel enters its
// group by calling JoinChannel.
void prune_channel_groups(CommunityContext& community, const std::string& server_id) {
    const auto server = find_server(community.db, server_id);
    if (!server) return;
    // The channels are loaded once and reused for every member. One that disappears between the
    // two queries is skipped.
    std::vector<ChannelRow> channels;
    for (const auto& id : channel_ids_of(community.db, server_id)) {
        if (auto channel = find_channel(community.db, id)) channels.push_back(std::move(*channel));
    }
    std::vector<std::string> users;
    auto s = community.db.prepare("SELECT user_id FROM server_members WHERE server_id = ?");
    s.bind_all(server_id);
    while (s.step()) users.push_back(s.text(0));
    for (const auto& user_id : users) {
        const auto member = load_member(community.db, *server, user_id);
        // Someone who left after the list was read has no access to compute.
        if (!member) continue;
        std::vector<std::string> hidden;
        // The overrides are read again for each pair of member and channel, except for
        // administrators, so the cost grows with members times channels.
        for (const auto& channel : channels) {
            if (!channel_permissions(community.db, *member, channel)
                     .has(permissions::Permission::ViewChannel))
                hidden.push_back(channel.id);
        }
        // The list holds every channel the member may not view, whether or not one of their
        // connections had joined it.
        if (!hidden.empty()) community.events.remove_from_channels(user_id, hidden);
    }
}

std::vector<std::string> channel_ids_of(store::Database& db, const std::string& server_id) {
    std::vector<std::string> ids;
    auto s = db.prepare("SELECT id FROM channels WHERE server_id = ?");
    s.bind_all(server_id);
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

namespace {

// The caller's permissions in a channel, or a refusal that reveals nothing about it.
permissions::PermissionSet visible_channel(store::Database& db, const std::string& user_id,
                                           const std::string& channel_id) {
    // Each lookup runs only if the one before it found something, so a missing channel, a missing
    // server and a caller who is not a member all end as an empty member and get the same error.
    const auto channel = find_channel(db, channel_id);
    const auto server = channel ? find_server(db, channel->server_id) : std::nullopt;
    const auto member = server ? load_member(db, *server, user_id) : std::nullopt;
    if (!member) throw hub::HubError("Channel not found.");
    const auto perms = channel_permissions(db, *member, *channel);
    // Same text as above on purpose: a different message would tell a member that a hidden channel
    // exists.
    if (!perms.has(Permission::ViewChannel)) throw hub::HubError("Channel not found.");
    return perms;
}

}  // namespace

void register_hub_methods(hub::Hub& hub, CommunityContext& c) {
    // The handlers keep references to the hub and the context, so both must outlive the registered
    // methods.
    hub.add_method("JoinServer", [&hub, &c](const hub::Caller& caller, const nlohmann::json& args) {
        const auto server_id = hub::string_argument(args, 0);
        // Only the membership row is looked up, so an unknown server and one the caller is not in
        // give the same answer.
        if (!is_member(c.db, server_id, caller.user_id)) throw hub::HubError("Server not found.");
        hub.join(caller.connection_id, hub::groups::server(server_id));
        return nlohmann::json();
    });
    // Needs no access check, since it only takes the caller's own connection out of a group.
    hub.add_method("LeaveServer", [&hub](const hub::Caller& caller, const nlohmann::json& args) {
        hub.leave(caller.connection_id, hub::groups::server(hub::string_argument(args, 0)));
        return nlohmann::json();
    });
    hub.add_method("JoinChannel",
                   [&hub, &c](const hub::Caller& caller, const nlohmann::json& args) {
                       const auto channel_id = hub::string_argument(args, 0);
                       // Called for its exception alone; the returned permissions are not needed
                       // to join.
                       visible_channel(c.db, caller.user_id, channel_id);
                       hub.join(caller.connection_id, hub::groups::channel(channel_id));
                       return nlohmann::json();
                   });
    hub.add_method("LeaveChannel", [&hub](const hub::Caller& caller, const nlohmann::json& args) {
        hub.leave(caller.connection_id, hub::groups::channel(hub::string_argument(args, 0)));
        return nlohmann::json();
    });
    hub.add_method(
        "StartTyping", [&hub, &c](const hub::Caller& caller, const nlohmann::json& args) {
            const auto channel_id = hub::string_argument(args, 0);
            // Checked afresh on each call, because having joined the channel earlier proves
            // neither that it is still visible nor that the caller may write there.
            const auto perms = visible_channel(c.db, caller.user_id, channel_id);
            if (!perms.has(Permission::SendMessages)) throw hub::HubError("Not allowed.");
            // The names shown to others come from the user's row, not from the arguments, so a
            // client cannot announce typing under another name.
            auto s = c.db.prepare("SELECT username, display_name FROM users WHERE id = ?");
            s.bind_all(caller.user_id);
            if (!s.step()) throw hub::HubError("Not allowed.");
            hub.publish(hub::groups::channel(channel_id), "TypingStarted",
                        {{"channelId", channel_id},
                         {"userId", caller.user_id},
                         {"username", s.text(0)},
                         {"displayName", s.text(1)}});
            return nlohmann::json();
        });
}

}  // namespace murmika::servers
