#pragma once

// Who may do what in a server: loads the caller's membership, roles and the overrides that
// apply, and refuses with the error body the client understands. Every community route starts
// here.

#include <optional>
#include <string>
#include <vector>

#include "permissions/effective_permissions.hpp"
#include "store/database.hpp"

namespace murmika::servers {

struct ServerRow {
    std::string id;
    std::string name;
    std::string owner_id;
    std::optional<std::string> icon_url;
    std::optional<std::string> background_url;
    std::string created_at;
};

struct ChannelRow {
    std::string id;
    std::string server_id;
    std::optional<std::string> category_id;
    std::string name;
    std::string type;  // "text" or "voice"
    std::optional<std::string> topic;
    std::int64_t position = 0;
};

// The caller as a member of one server.
struct MemberAccess {
    ServerRow server;
    std::string user_id;
    permissions::MemberGrant grant;
    permissions::PermissionSet server_permissions;
    // Highest position among the member's non-default roles; 0 without any.
    std::int64_t rank = 0;

    bool is_owner() const { return grant.is_owner; }
    bool has(permissions::Permission p) const { return server_permissions.has(p); }
    bool outranks(std::int64_t position) const { return is_owner() || position < rank; }
};

std::optional<ServerRow> find_server(store::Database& db, const std::string& server_id);
std::optional<ChannelRow> find_channel(store::Database& db, const std::string& channel_id);
bool is_member(store::Database& db, const std::string& server_id, const std::string& user_id);

// 404 "moderation.server_not_found" for a missing server and for one the caller is not in:
// outsiders learn nothing about which servers exist.
MemberAccess require_member(store::Database& db, const std::string& server_id,
                            const std::string& user_id);

// 403 "messages.operation_forbidden" unless the member holds the permission server-wide.
void require_permission(const MemberAccess& access, permissions::Permission p);

// Permissions in one channel of the member's server.
permissions::PermissionSet channel_permissions(store::Database& db, const MemberAccess& access,
                                               const ChannelRow& channel);

// Permissions in a category: server permissions after the category's own overrides.
permissions::PermissionSet category_permissions(store::Database& db, const MemberAccess& access,
                                                const std::string& category_id);

// A channel of the given server, or 404 "channels.channel_not_found".
ChannelRow require_channel_in(store::Database& db, const std::string& server_id,
                              const std::string& channel_id);

// The caller in a channel addressed by id alone: 404 when the channel is missing or the caller is
// not a member of its server; 403 unless the caller holds every listed permission there.
struct ChannelAccess {
    MemberAccess member;
    ChannelRow channel;
    permissions::PermissionSet permissions;
    bool has(permissions::Permission p) const { return permissions.has(p); }
};
ChannelAccess require_channel_access(store::Database& db, const std::string& channel_id,
                                     const std::string& user_id,
                                     std::initializer_list<permissions::Permission> needed);

// Loads a member's grant (roles and default role) without any check; for computing what
// another member may see, e.g. who receives a mention.
std::optional<MemberAccess> load_member(store::Database& db, const ServerRow& server,
                                        const std::string& user_id);

std::vector<permissions::PermissionOverride> load_overrides(store::Database& db,
                                                            const std::string& scope_kind,
                                                            const std::string& scope_id);

}  // namespace murmika::servers
