/*
 * Reads servers, channels, memberships, roles and overrides, and turns them into permissions or a
 * refusal. load_member builds the MemberAccess that the permission functions work on;
 * channel_permissions and category_permissions then add the overrides of the place in question.
 * The find and load functions report absence as an empty result, while the require functions throw
 * an API error. Nothing is kept between calls, so a MemberAccess is a snapshot and has to be
 * loaded again after a change to roles or membership.
 */
#include "servers/server_access.hpp"

#include "http/api_error.hpp"

namespace murmika::servers {

using permissions::Permission;
using permissions::PermissionSet;

namespace {

// Reads columns by number, so the SELECT in find_server must keep the field order of ServerRow.
ServerRow read_server(store::Statement& s) {
    return {s.text(0), s.text(1), s.text(2), s.optional_text(3), s.optional_text(4), s.text(5)};
}

}  // namespace

std::optional<ServerRow> find_server(store::Database& db, const std::string& server_id) {
    auto s = db.prepare(
        "SELECT id, name, owner_id, icon_url, background_url, created_at FROM servers WHERE id = "
        "?");
    s.bind_all(server_id);
    if (!s.step()) return std::nullopt;
    return read_server(s);
}

std::optional<ChannelRow> find_channel(store::Database& db, const std::string& channel_id) {
    auto s = db.prepare(
        "SELECT id, server_id, category_id, name, type, topic, position FROM channels WHERE id = "
        "?");
    s.bind_all(channel_id);
    if (!s.step()) return std::nullopt;
    // The values fill ChannelRow in the order of its fields, which the SELECT above follows; a new
    // column has to be added in both.
    return ChannelRow{s.text(0), s.text(1),          s.optional_text(2), s.text(3),
                      s.text(4), s.optional_text(5), s.integer(6)};
}

bool is_member(store::Database& db, const std::string& server_id, const std::string& user_id) {
    auto s = db.prepare("SELECT 1 FROM server_members WHERE server_id = ? AND user_id = ?");
    s.bind_all(server_id, user_id);
    return s.step();
}

// Membership is decided first, by the server_members row alone: even the owner gets nullopt
// without one. The server row is taken as given, so ownership reflects the moment it was read.
std::optional<MemberAccess> load_member(store::Database& db, const ServerRow& server,
                                        const std::string& user_id) {
    if (!is_member(db, server.id, user_id)) return std::nullopt;
    MemberAccess access;
    access.server = server;
    access.user_id = user_id;
    access.grant.user_id = user_id;
    access.grant.is_owner = server.owner_id == user_id;

    auto base =
        db.prepare("SELECT permissions FROM roles WHERE server_id = ? AND is_system_default = 1");
    base.bind_all(server.id);
    // Without a default role the grant keeps its initial default_role.
    if (base.step())
        access.grant.default_role = PermissionSet(static_cast<std::uint64_t>(base.integer(0)));

    // The default role is left out because it is already in grant.default_role, and because rank
    // counts only the other roles.
    auto roles = db.prepare(
        "SELECT r.id, r.permissions, r.position FROM member_roles m JOIN roles r ON r.id = "
        "m.role_id "
        "WHERE m.server_id = ? AND m.user_id = ? AND r.is_system_default = 0");
    roles.bind_all(server.id, user_id);
    while (roles.step()) {
        // The database holds the bits as a signed 64-bit integer; the cast restores the same bit
        // pattern even when the stored number is negative.
        access.grant.roles.push_back(
            {roles.text(0), PermissionSet(static_cast<std::uint64_t>(roles.integer(1)))});
        // Roles at positions 2 and 5 give rank 5, so outranks(4) is true and outranks(5) is false:
        // equal positions do not outrank each other. The owner passes regardless of rank.
        access.rank = std::max(access.rank, roles.integer(2));
    }
    // Has to come after the default role and the other roles are filled in, as it is computed from
    // the whole grant.
    access.server_permissions = permissions::server_permissions(access.grant);
    return access;
}

MemberAccess require_member(store::Database& db, const std::string& server_id,
                            const std::string& user_id) {
    const auto server = find_server(db, server_id);
    std::optional<MemberAccess> access;
    if (server) access = load_member(db, *server, user_id);
    if (!access) {
        throw http::ApiError::not_found("moderation.server_not_found", "Server not found.");
    }
    return std::move(*access);
}

// Looks at server-wide permissions only; category and channel overrides play no part, so actions
// inside a channel go through require_channel_access.
void require_permission(const MemberAccess& access, Permission p) {
    if (!access.has(p)) {
        throw http::ApiError::forbidden("messages.operation_forbidden",
                                        "You do not have permission to do this.");
    }
}

std::vector<permissions::PermissionOverride> load_overrides(store::Database& db,
                                                            const std::string& scope_kind,
                                                            const std::string& scope_id) {
    std::vector<permissions::PermissionOverride> out;
    auto s = db.prepare(
        "SELECT target_type, target_role_id, target_user_id, allow_bits, deny_bits "
        "FROM permission_overrides WHERE scope_kind = ? AND scope_id = ? ORDER BY position");
    s.bind_all(scope_kind, scope_id);
    while (s.step()) {
        permissions::PermissionOverride o;
        const auto type = s.text(0);
        // Any stored type other than "Role" or "Member" is read as Everyone.
        o.target = type == "Role"     ? permissions::OverrideTarget::Role
                   : type == "Member" ? permissions::OverrideTarget::Member
                                      : permissions::OverrideTarget::Everyone;
        // A null target id becomes an empty string.
        o.role_id = s.optional_text(1).value_or("");
        o.user_id = s.optional_text(2).value_or("");
        o.allow = PermissionSet(static_cast<std::uint64_t>(s.integer(3)));
        o.deny = PermissionSet(static_cast<std::uint64_t>(s.integer(4)));
        out.push_back(std::move(o));
    }
    return out;
}

// The access must belong to the channel's own server, which is not checked here. Callers in this
// file and in the hub methods ensure it by loading the member from channel.server_id.
PermissionSet channel_permissions(store::Database& db, const MemberAccess& access,
                                  const ChannelRow& channel) {
    // Administrators get everything before any override is read, so no override can take a channel
    // away from them.
    if (access.server_permissions.has(Permission::Administrator)) return PermissionSet::all();
    std::vector<permissions::PermissionOverride> category;
    // An uncategorised channel has no category overrides, and the list stays empty.
    if (channel.category_id) category = load_overrides(db, "category", *channel.category_id);
    const auto own = load_overrides(db, "channel", channel.id);
    return permissions::channel_permissions(access.grant, category, own);
}

PermissionSet category_permissions(store::Database& db, const MemberAccess& access,
                                   const std::string& category_id) {
    if (access.server_permissions.has(Permission::Administrator)) return PermissionSet::all();
    // The same calculation as for a channel, with an empty list in place of the channel's own
    // overrides.
    return permissions::channel_permissions(access.grant,
                                            load_overrides(db, "category", category_id), {});
}

// A channel of another server is answered like a missing one, so a route cannot reach it through
// the wrong server id. Membership is not checked here.
ChannelRow require_channel_in(store::Database& db, const std::string& server_id,
                              const std::string& channel_id) {
    auto channel = find_channel(db, channel_id);
    if (!channel || channel->server_id != server_id) {
        throw http::ApiError::not_found("channels.channel_not_found", "Channel not found.");
    }
    return std::move(*channel);
}

ChannelAccess require_channel_access(store::Database& db, const std::string& channel_id,
                                     const std::string& user_id,
                                     std::initializer_list<Permission> needed) {
    auto channel = find_channel(db, channel_id);
    const auto server = channel ? find_server(db, channel->server_id) : std::nullopt;
    auto member = server ? load_member(db, *server, user_id) : std::nullopt;
    if (!member) {
        throw http::ApiError::not_found("channels.channel_not_found", "Channel not found.");
    }
    const auto perms = channel_permissions(db, *member, *channel);
    // A channel the member may not view is also a 404, and this comes before the listed
    // permissions: someone lacking both ViewChannel and SendMessages gets 404, not 403.
    // ViewChannel therefore need not be listed, and an empty list means viewing is enough.
    if (!perms.has(Permission::ViewChannel)) {
        throw http::ApiError::not_found("channels.channel_not_found", "Channel not found.");
    }
    for (const Permission p : needed) {
        if (!perms.has(p)) {
            throw http::ApiError::forbidden("messages.operation_forbidden",
                                            "You do not have permission to do this.");
        }
    }
    // The computed permissions go back with the rows, so a route can test further ones without
    // reading the overrides again.
    return {std::move(*member), std::move(*channel), perms};
}

}  // namespace murmika::servers
