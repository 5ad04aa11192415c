/*
 * Serves the full member list, the paged directory and the replacement of a member's roles. Each
 * handler first resolves the caller through require_member and then works with the server found
 * there. The directory carries its position between requests in an encoded cursor, so no paging
 * state is kept here. A role change runs all its checks before the first write, then stores the
 * new set in one transaction and announces it.
 */
#include "members/member_routes.hpp"

#include <charconv>
#include <set>

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "members/member_records.hpp"
#include "permissions/grant_rules.hpp"
#include "servers/hub_bridge.hpp"
#include "servers/server_access.hpp"

namespace murmika::members {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;

namespace {

constexpr std::size_t kDefaultPageSize = 120;
constexpr std::size_t kMaxPageSize = 200;

// Absent gives 120, "50" gives 50 and "500" is cut to 200, while "0", "-1", an empty value or a
// number too large for size_t is answered with a 400.
std::size_t page_size(const Request& r) {
    const auto raw = r.query_value("limit");
    if (!raw) return kDefaultPageSize;
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
    // from_chars stops at the first character that is not a digit without reporting an error, so
    // the end pointer must be compared too: "12x" would otherwise pass as 12.
    if (ec != std::errc() || end != raw->data() + raw->size() || value == 0) {
        throw ApiError::bad_request("common.request_invalid", "The limit is not valid.",
                                    {{"field", "limit"}});
    }
    return std::min(value, kMaxPageSize);
}

[[noreturn]] void forbidden() {
    throw ApiError::forbidden("messages.operation_forbidden",
                              "You do not have permission to do this.");
}

}  // namespace

void register_member_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/servers/{serverId}/members", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        return Response::json(member_records(c.db, access.server.id));
    });

    router.get("/api/servers/{serverId}/members/directory", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto limit = page_size(r);
        std::optional<std::pair<std::string, std::string>> after;
        // An empty cursor is treated like a missing one and starts at the first page.
        if (const auto cursor = r.query_value("cursor"); cursor && !cursor->empty()) {
            const auto position = c.cursors.decode(*cursor);
            // A cursor issued for another server decodes properly under the same key, so the
            // server id inside it has to be compared with the one in the path.
            if (!position || position->server_id != access.server.id) {
                throw ApiError::bad_request("moderation.member_list_cursor_invalid",
                                            "The member list cursor is not valid.");
            }
            after = std::make_pair(position->sort_name, position->user_id);
        }
        // One extra row tells whether another page follows.
        auto rows = directory_rows(c.db, access.server.id, after, limit + 1);
        nlohmann::json page{{"members", nlohmann::json::array()}};
        // With a limit of 120 the query asks for 121 rows. If all 121 arrive, the last is dropped
        // and the cursor is made from row 120, so the dropped row opens the next page. The resize
        // must come before rows.back() is read, or that row would be lost.
        const bool more = rows.size() > limit;
        if (more) rows.resize(limit);
        for (const auto& row : rows) page["members"].push_back(row.record);
        if (more) {
            page["nextCursor"] =
                c.cursors.encode({access.server.id, rows.back().sort_name,
                                  rows.back().record["userId"].get<std::string>()});
        }
        return Response::json(page);
    });

    router.put("/api/servers/{serverId}/members/{userId}/roles", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        const auto& server_id = access.server.id;
        const auto target = servers::load_member(c.db, access.server, r.param("userId"));
        if (!target) throw ApiError::not_found("moderation.member_not_found", "Member not found.");
        // The owner skips these checks. Others need ManageRoles and may edit themselves or someone
        // of strictly lower rank: rank 5 can edit rank 4, but not another rank 5.
        if (!access.is_owner()) {
            if (!access.has(Permission::ManageRoles)) forbidden();
            const bool self = target->user_id == access.user_id;
            if (!self && (target->is_owner() || target->rank >= access.rank)) forbidden();
        }
        const auto wanted = http::string_list(http::json_object_body(r), "roleIds");
        // The request gives the complete new role list, not a change to it. The set drops repeated
        // ids, so no role is inserted twice below.
        std::set<std::string> next(wanted.begin(), wanted.end());

        // Positions and permissions of the server's assignable roles; the default role is never
        // listed.
        std::map<std::string, std::int64_t> positions;
        std::map<std::string, permissions::PermissionSet> grants;
        auto s = c.db.prepare(
            "SELECT id, position, permissions FROM roles WHERE server_id = ? AND "
            "is_system_default = 0");
        s.bind_all(server_id);
        while (s.step()) {
            positions[s.text(0)] = s.integer(1);
            grants[s.text(0)] =
                permissions::PermissionSet(static_cast<std::uint64_t>(s.integer(2)));
        }
        // Only assignable roles of this server were loaded, so an unknown id, a role of another
        // server and the default role all end in the same 404.
        for (const auto& id : next) {
            if (!positions.contains(id))
                throw ApiError::not_found("roles.role_not_found", "Role not found.");
        }
        std::set<std::string> current;
        for (const auto& role : target->grant.roles) current.insert(role.id);
        // Only roles below one's own rank may be given or taken, and a role given must carry no
        // permission the giver lacks (owner and Administrators hold all).
        if (!access.is_owner()) {
            // Roles the member already holds are skipped, so a list that merely keeps a high role
            // is not refused. For rank 5, adding a role at position 5 fails and one at position 4
            // goes on to the permission check.
            for (const auto& id : next) {
                if (current.contains(id)) continue;
                if (positions[id] >= access.rank) forbidden();
                if (!permissions::granted_beyond(access.server_permissions, {}, grants[id]).empty())
                    forbidden();
            }
            // Leaving a held role out of the list takes it away, which needs the same rank as
            // giving it.
            for (const auto& id : current) {
                if (!next.contains(id) && positions[id] >= access.rank) forbidden();
            }
        }
        // The old rows are deleted and the new set inserted as one unit, so readers never find the
        // member stripped of roles halfway. An empty list just removes them all.
        store::Transaction tx(c.db);
        c.db.prepare("DELETE FROM member_roles WHERE server_id = ? AND user_id = ?")
            .bind_all(server_id, target->user_id)
            .run();
        for (const auto& id : next) {
            c.db.prepare("INSERT INTO member_roles(server_id, user_id, role_id) VALUES (?, ?, ?)")
                .bind_all(server_id, target->user_id, id)
                .run();
        }
        tx.commit();
        // Pruning and the event come after the commit, so a client that reloads on the event reads
        // the new roles.
        servers::prune_channel_groups(c, server_id);
        c.events.to_server(server_id, "ServerMembersChanged", {{"serverId", server_id}});
        return Response::no_content();
    });
}

}  // namespace murmika::members
