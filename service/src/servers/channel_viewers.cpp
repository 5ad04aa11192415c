/*
 * Finds the members who can view a channel and remembers the answer per channel. The loader
 * gathers the server's roles and the channel's overrides first, then evaluates each member in
 * memory, so the number of queries does not grow with the membership. The cache reads the server's
 * epoch on every call, so even a hit costs one small query.
 */
#include "servers/channel_viewers.hpp"

#include "permissions/effective_permissions.hpp"

namespace murmika::servers {

using permissions::Permission;
using permissions::PermissionSet;

ChannelViewers load_channel_viewers(store::Database& db, const ChannelRow& channel) {
    ChannelViewers out;
    const auto server = find_server(db, channel.server_id);
    if (!server) return out;

    // Stays empty when there is no default role row, so nothing is granted by it.
    PermissionSet default_role;
    auto base =
        db.prepare("SELECT permissions FROM roles WHERE server_id = ? AND is_system_default = 1");
    base.bind_all(server->id);
    if (base.step()) default_role = PermissionSet(static_cast<std::uint64_t>(base.integer(0)));

    // Holds only members with extra roles; the default role is excluded because the grant carries
    // it separately.
    std::unordered_map<std::string, std::vector<permissions::MemberGrant::Role>> roles_of;
    auto roles = db.prepare(
        "SELECT m.user_id, r.id, r.permissions FROM member_roles m JOIN roles r ON r.id = "
        "m.role_id WHERE m.server_id = ? AND r.is_system_default = 0");
    roles.bind_all(server->id);
    while (roles.step()) {
        roles_of[roles.text(0)].push_back(
            {roles.text(1), PermissionSet(static_cast<std::uint64_t>(roles.integer(2)))});
    }

    std::vector<permissions::PermissionOverride> category;
    if (channel.category_id) category = load_overrides(db, "category", *channel.category_id);
    const auto own = load_overrides(db, "channel", channel.id);

    auto members =
        db.prepare("SELECT user_id, mentions_enabled FROM server_members WHERE server_id = ?");
    members.bind_all(server->id);
    permissions::MemberGrant grant;
    grant.default_role = default_role;
    while (members.step()) {
        // Counted before the permission test, so that everyone() can compare the viewers with the
        // full membership.
        ++out.member_count;
        grant.user_id = members.text(0);
        grant.is_owner = grant.user_id == server->owner_id;
        // The grant is reused for all members, so without this a member with no extra roles would
        // inherit those of the one before.
        grant.roles.clear();
        if (const auto found = roles_of.find(grant.user_id); found != roles_of.end()) {
            grant.roles = found->second;
        }
        const auto perms = permissions::channel_permissions(grant, category, own);
        if (perms.has(Permission::ViewChannel)) {
            out.viewers.push_back({grant.user_id, perms, members.boolean(1)});
        }
    }
    return out;
}

std::int64_t access_epoch(store::Database& db, const std::string& server_id) {
    auto s = db.prepare("SELECT epoch FROM access_epochs WHERE server_id = ?");
    s.bind_all(server_id);
    return s.step() ? s.integer(0) : 0;
}

std::shared_ptr<const ChannelViewers> ChannelViewerCache::of(store::Database& db,
                                                             const ChannelRow& channel) {
    // Read before the viewers are loaded. If a change lands in between, the entry carries the
    // older number and is recomputed next time; read afterwards, it could mark old viewers as
    // current.
    const auto epoch = access_epoch(db, channel.server_id);
    const auto found = entries_.find(channel.id);
    // The channel row the caller holds is compared too: a row read before a move must not
    // reuse (or poison) the entry of the row after it.
    if (found != entries_.end() && found->second.epoch == epoch &&
        found->second.server_id == channel.server_id &&
        found->second.category_id == channel.category_id) {
        return found->second.viewers;
    }
    auto viewers = std::make_shared<const ChannelViewers>(load_channel_viewers(db, channel));
    // Replacing an existing entry adds nothing, so only a new channel empties a full cache.
    // Callers still holding a result keep it alive through their shared pointer.
    if (entries_.size() >= kMaxEntries && found == entries_.end()) entries_.clear();
    entries_[channel.id] = {channel.server_id, channel.category_id, epoch, viewers};
    return viewers;
}

}  // namespace murmika::servers
