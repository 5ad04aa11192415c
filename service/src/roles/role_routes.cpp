/*
 * Serves the HTTP endpoints that list, create, edit, delete and reorder the roles of a server.
 * Each handler starts from the caller's membership, whose rank, permissions and ownership decide
 * what is allowed, and finishes those checks before it writes. Roles other than the default one
 * hold positions 1 to n, with n at the top; creating, deleting and reordering renumber them inside
 * a transaction so that this stays true. After a write the handler calls roles_changed, which must
 * come after the commit so that whoever reacts to the event reads the new rows.
 */
#include "roles/role_routes.hpp"

#include <algorithm>
#include <regex>
#include <set>

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "permissions/grant_rules.hpp"
#include "servers/hub_bridge.hpp"
#include "servers/name_rules.hpp"
#include "servers/server_records.hpp"
#include "store/ids.hpp"

namespace murmika::roles {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using permissions::PermissionSet;
using servers::CommunityContext;
using servers::MemberAccess;

namespace {

constexpr std::size_t kMaxRoleNameLength = 64;

// Both read_role and the create handler fill this by position, so a field moved here must be moved
// there too.
struct RoleRow {
    std::string id;
    std::string name;
    // Unset means the role has no colour of its own.
    std::optional<std::string> color_hex;
    PermissionSet permissions;
    // A higher number stands higher in the hierarchy; it is compared directly with the caller's
    // rank.
    std::int64_t position = 0;
    bool display_separately = false;
    bool mentionable = false;
    bool is_system_default = false;
};

// The column order is fixed by the indexes in read_role, and the trailing space is needed because
// callers append their WHERE clause directly.
constexpr const char* kRoleColumns =
    "SELECT id, name, color_hex, permissions, position, display_separately, mentionable, "
    "is_system_default FROM roles ";

// Expects a statement whose last step() returned a row. The PermissionSet constructor masks the
// stored integer, so bits beyond the known permissions are dropped on reading.
RoleRow read_role(store::Statement& s) {
    return {s.text(0),          s.text(1),
            s.optional_text(2), PermissionSet(static_cast<std::uint64_t>(s.integer(3))),
            s.integer(4),       s.boolean(5),
            s.boolean(6),       s.boolean(7)};
}

// Permissions go out as names, not as the stored mask, so clients need not know the bit order.
nlohmann::json role_record(const RoleRow& r) {
    return {{"id", r.id},
            {"name", r.name},
            {"colorHex", servers::optional_json(r.color_hex)},
            {"permissions", r.permissions.names()},
            {"position", r.position},
            {"displaySeparately", r.display_separately},
            {"mentionable", r.mentionable},
            {"isSystemDefault", r.is_system_default}};
}

// Returns the default role along with the others, highest position first; the name settles the
// order of equal positions.
std::vector<RoleRow> roles_of(store::Database& db, const std::string& server_id) {
    auto s =
        db.prepare(std::string(kRoleColumns) + "WHERE server_id = ? ORDER BY position DESC, name");
    s.bind_all(server_id);
    std::vector<RoleRow> out;
    while (s.step()) out.push_back(read_role(s));
    return out;
}

// Matching the server as well as the id makes a role of another server look just like a missing
// one, so a caller cannot reach it through a server where he has rights.
RoleRow require_role(store::Database& db, const std::string& server_id,
                     const std::string& role_id) {
    auto s = db.prepare(std::string(kRoleColumns) + "WHERE id = ? AND server_id = ?");
    s.bind_all(role_id, server_id);
    if (!s.step()) throw ApiError::not_found("roles.role_not_found", "Role not found.");
    return read_role(s);
}

[[noreturn]] void forbidden() {
    throw ApiError::forbidden("messages.operation_forbidden",
                              "You do not have permission to do this.");
}

// The hierarchy: the owner may edit any role; others need ManageRoles and a role below their
// rank (the default role: any rank above zero).
void require_may_edit(const MemberAccess& access, const RoleRow& role) {
    if (access.is_owner()) return;
    if (!access.has(Permission::ManageRoles)) forbidden();
    // With rank 3 a caller may edit positions 1 and 2 but not 3, so a role level with his own rank
    // is already out of reach.
    if (role.is_system_default ? access.rank <= 0 : role.position >= access.rank) forbidden();
}

// The event carries only the server id, not what changed, so one event serves every kind of role
// change.
void roles_changed(CommunityContext& c, const std::string& server_id) {
    servers::prune_channel_groups(c, server_id);
    c.events.to_server(server_id, "ServerRolesChanged", {{"serverId", server_id}});
}

// The whole string must match: "#1a2B3c" passes, while "#fff" or a value with trailing text does
// not. The expression is static so that it is compiled only once.
bool valid_color(const std::string& color) {
    static const std::regex kHex("#[0-9A-Fa-f]{6}");
    return std::regex_match(color, kHex);
}

}  // namespace

// The handlers capture the context by reference, so it must outlive the router's use of them.
void register_role_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/servers/{serverId}/roles", [&c](Request& r) {
        // Being a member is enough to read the list; no role permission is asked for.
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        nlohmann::json list = nlohmann::json::array();
        for (const auto& role : roles_of(c.db, access.server.id)) list.push_back(role_record(role));
        return Response::json(list);
    });

    router.post("/api/servers/{serverId}/roles", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        // The new role will take position 1, so a caller who is not the owner needs a rank above
        // zero to stand over it.
        if (!access.is_owner() && (!access.has(Permission::ManageRoles) || access.rank <= 0))
            forbidden();
        http::json_object_body(r);  // an empty object; anything else is refused
        // The new role starts at the bottom of the hierarchy, above the default role only.
        store::Transaction tx(c.db);
        // The shift must come before the insert, or the new role would be moved up with the rest.
        // Roles at 1 and 2 go to 2 and 3, which leaves 1 free.
        c.db.prepare(
                "UPDATE roles SET position = position + 1 WHERE server_id = ? AND "
                "is_system_default = 0")
            .bind_all(access.server.id)
            .run();
        // The response is built from this value without reading the row back, so it has to agree
        // with the insert below and with the column defaults for the switches the insert leaves
        // out.
        RoleRow role{store::new_id(), "new role", std::nullopt, {}, 1, false, false, false};
        c.db.prepare(
                "INSERT INTO roles(id, server_id, name, permissions, position) VALUES (?, ?, ?, 0, "
                "1)")
            .bind_all(role.id, access.server.id, role.name)
            .run();
        tx.commit();
        roles_changed(c, access.server.id);
        return Response::json(role_record(role), 201);
    });

    router.patch("/api/servers/{serverId}/roles/{roleId}", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        auto role = require_role(c.db, access.server.id, r.param("roleId"));
        require_may_edit(access, role);
        const auto body = http::json_object_body(r);
        // A missing or null list leaves the role's permissions as they are.
        if (const auto perms = body.find("permissions"); perms != body.end() && !perms->is_null()) {
            const auto names = http::string_list(body, "permissions");
            const auto set = permissions::permission_set_from_names(names);
            if (!set) {
                throw ApiError::bad_request("common.request_invalid", "Unknown permission.",
                                            {{"field", "permissions"}});
            }
            // Only permissions one holds may be handed out (owner and Administrators hold all).
            if (!permissions::granted_beyond(access.server_permissions, role.permissions, *set)
                     .empty())
                forbidden();
            role.permissions = *set;
        }
        // The default role keeps its name, colour and switches; only its permissions change.
        if (!role.is_system_default) {
            // Without a name in the body the old one stays; otherwise the value returned by
            // valid_name is stored, not the raw input.
            if (const auto name = http::optional_string(body, "name")) {
                auto valid = servers::valid_name(*name, kMaxRoleNameLength);
                if (!valid) {
                    throw ApiError::bad_request("roles.name_invalid", "The role name is not valid.",
                                                {{"field", "name"}});
                }
                role.name = *valid;
            }
            // Three cases are kept apart: no key leaves the colour alone, an unset or empty value
            // clears it, and anything else must be a valid hex colour.
            if (body.contains("colorHex")) {
                const auto color = http::optional_string(body, "colorHex");
                if (color && !color->empty() && !valid_color(*color)) {
                    throw ApiError::bad_request("roles.color_invalid", "The colour is not valid.",
                                                {{"field", "colorHex"}});
                }
                role.color_hex =
                    color && !color->empty() ? std::optional<std::string>(*color) : std::nullopt;
            }
            if (const auto v = http::optional_bool(body, "displaySeparately"))
                role.display_separately = *v;
            if (const auto v = http::optional_bool(body, "mentionable")) role.mentionable = *v;
        }
        // Writes all five columns whatever the body held, since role already carries the old
        // values for the rest. Position is left out because only the reorder route and the shifts
        // change it. Naming permissions in the SET list also fires the access trigger, so even a
        // plain rename raises the server's epoch.
        c.db.prepare(
                "UPDATE roles SET name = ?, color_hex = ?, permissions = ?, display_separately = "
                "?, "
                "mentionable = ? WHERE id = ?")
            .bind_all(role.name, role.color_hex, static_cast<std::int64_t>(role.permissions.bits()),
                      role.display_separately, role.mentionable, role.id)
            .run();
        roles_changed(c, access.server.id);
        return Response::json(role_record(role));
    });

    router.del("/api/servers/{serverId}/roles/{roleId}", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto role = require_role(c.db, access.server.id, r.param("roleId"));
        // Tested before the hierarchy because require_may_edit would let the owner, or a role
        // manager with any rank above zero, through for the default role.
        if (role.is_system_default) {
            throw ApiError::bad_request("roles.default_role_protected",
                                        "The default role cannot be deleted.");
        }
        require_may_edit(access, role);
        // The overrides, the role and the renumbering succeed or fail together. Deleting position
        // 2 of 4 moves 3 to 2 and 4 to 3, while 1 stays.
        store::Transaction tx(c.db);
        c.db.prepare("DELETE FROM permission_overrides WHERE target_role_id = ?")
            .bind_all(role.id)
            .run();
        c.db.prepare("DELETE FROM roles WHERE id = ?").bind_all(role.id).run();
        // Positions stay 1..n without gaps, which the reorder check relies on.
        c.db.prepare(
                "UPDATE roles SET position = position - 1 WHERE server_id = ? AND "
                "is_system_default = 0 AND position > ?")
            .bind_all(access.server.id, role.position)
            .run();
        tx.commit();
        roles_changed(c, access.server.id);
        return Response::no_content();
    });

    router.put("/api/servers/{serverId}/roles/order", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        // No rank is asked for here; the loop below limits which roles the caller may move.
        if (!access.is_owner() && !access.has(Permission::ManageRoles)) forbidden();
        const auto wanted = http::string_list(http::json_object_body(r), "roleIds");
        std::vector<RoleRow> current;
        for (auto& role : roles_of(c.db, access.server.id)) {
            if (!role.is_system_default) current.push_back(std::move(role));
        }
        // The list must name every non-default role exactly once, top to bottom.
        std::set<std::string> named(wanted.begin(), wanted.end());
        std::set<std::string> existing;
        for (const auto& role : current) existing.insert(role.id);
        // The size test catches repeats, as a, a, b has three entries but two distinct ids; the
        // set comparison catches missing and unknown ids.
        if (named.size() != wanted.size() || named != existing) {
            throw ApiError::bad_request("common.request_invalid",
                                        "The order must list every role once.",
                                        {{"field", "roleIds"}});
        }
        const auto count = static_cast<std::int64_t>(wanted.size());
        for (std::int64_t i = 0; i < count; ++i) {
            // The lookup always finds a role, because the two id sets were just shown to be equal.
            // For A, B, C at 3, 2, 1 and a caller of rank 3, the order A, C, B passes since A
            // keeps 3, while C, A, B is refused because A would drop to 2.
            const auto& role = *std::find_if(current.begin(), current.end(), [&](const RoleRow& x) {
                return x.id == wanted[static_cast<std::size_t>(i)];
            });
            // Roles at or above one's own rank must keep their place.
            if (!access.is_owner() && role.position >= access.rank && role.position != count - i)
                forbidden();
        }
        store::Transaction tx(c.db);
        // The first id gets the highest position and the last gets 1, so three roles receive 3, 2,
        // 1. Writing position alone fires no access trigger, because visibility does not depend on
        // the order of roles.
        for (std::int64_t i = 0; i < count; ++i) {
            c.db.prepare("UPDATE roles SET position = ? WHERE id = ?")
                .bind_all(count - i, wanted[static_cast<std::size_t>(i)])
                .run();
        }
        tx.commit();
        roles_changed(c, access.server.id);
        return Response::no_content();
    });
}

}  // namespace murmika::roles
