/*
 * Registers the routes that create, list, delete, preview and join by server invites. Routes under
 * a server first establish the caller's membership and then a permission, while the routes under a
 * code start from the invite and need no membership. Failed checks leave as thrown ApiErrors. The
 * handlers keep a reference to the context, so it must outlive the router.
 */
#include "invites/invite_routes.hpp"

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "invites/direct_invites.hpp"
#include "invites/invite_records.hpp"
#include "members/member_standing.hpp"
#include "servers/server_access.hpp"
#include "servers/server_creation.hpp"
#include "servers/server_records.hpp"
#include "store/ids.hpp"

namespace murmika::invites {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;

namespace {

// 720 hours, or 30 days.
constexpr std::int64_t kMaxExpiryHours = 24 * 30;
constexpr std::int64_t kMaxUses = 1000;
// Generated codes have 10 characters; anything beyond this bound is answered without a query.
constexpr std::size_t kMaxCodeLength = 64;

// Gives the same 404 for a malformed code and an unknown one. Expiry and use limit are not checked
// here, so a caller that cares must do so itself.
InviteRow require_invite_by_code(store::Database& db, const std::string& code) {
    if (code.empty() || code.size() > kMaxCodeLength) {
        throw ApiError::not_found("invites.not_found", "Invite not found.");
    }
    auto invite = find_invite_by_code(db, code);
    if (!invite) throw ApiError::not_found("invites.not_found", "Invite not found.");
    return std::move(*invite);
}

nlohmann::json optional_integer(const std::optional<std::int64_t>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

void register_invite_routes(http::Router& router, CommunityContext& c) {
    router.post("/api/servers/{serverId}/invites", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        servers::require_permission(access, Permission::CreateInvites);
        const auto body = http::json_object_body(r);
        // Concerns the expiry only: when true, expiresInHours is not read, but maxUses still
        // applies.
        const bool unlimited = http::optional_bool(body, "isUnlimited").value_or(false);
        std::optional<std::string> expires_at;
        if (!unlimited) {
            const auto hours = http::optional_integer(body, "expiresInHours").value_or(24);
            // Accepts 1 to 720, so 0 and 721 are refused. Checking before the addition below also
            // keeps a huge number from overflowing the time point.
            if (hours < 1 || hours > kMaxExpiryHours) {
                throw ApiError::bad_request("invites.expiry_invalid", "The expiry is not valid.");
            }
            expires_at =
                store::iso_timestamp(std::chrono::system_clock::now() + std::chrono::hours(hours));
        }
        const auto max_uses = http::optional_integer(body, "maxUses");
        // An absent limit means unlimited uses. Zero is refused, since such an invite would count
        // as used up from the start.
        if (max_uses && (*max_uses < 1 || *max_uses > kMaxUses)) {
            throw ApiError::bad_request("invites.max_uses_invalid", "The use limit is not valid.");
        }
        const auto invite = insert_invite(c.db, access.server.id, r.user_id, expires_at, max_uses);
        return Response::json(invite_record(invite), 201);
    });

    router.get("/api/servers/{serverId}/invites", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        servers::require_permission(access, Permission::ManageInvites);
        // Starts as an array so that a server without invites answers [] and not null.
        nlohmann::json list = nlohmann::json::array();
        for (const auto& invite : server_invites(c.db, access.server.id)) {
            list.push_back(invite_record(invite));
        }
        return Response::json(list);
    });

    router.del("/api/servers/{serverId}/invites/{inviteId}", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        servers::require_permission(access, Permission::ManageInvites);
        // Matching the server as well confines the delete to the server whose permission was
        // checked; an invite id from another server changes no row and ends as a 404.
        c.db.prepare("DELETE FROM server_invites WHERE id = ? AND server_id = ?")
            .bind_all(r.param("inviteId"), access.server.id)
            .run();
        if (c.db.changes() == 0)
            throw ApiError::not_found("invites.not_found", "Invite not found.");
        return Response::no_content();
    });

    router.get("/api/invites/{code}", [&c](Request& r) {
        // An expired or used-up invite still gets a preview; the expiry, limit and count in the
        // reply let the client show its state.
        const auto invite = require_invite_by_code(c.db, r.param("code"));
        const auto server = servers::find_server(c.db, invite.server_id);
        if (!server) throw ApiError::not_found("invites.server_not_found", "Server not found.");
        return Response::json({{"serverId", server->id},
                               {"serverName", server->name},
                               {"serverIconUrl", servers::optional_json(server->icon_url)},
                               {"memberCount", servers::member_count(c.db, server->id)},
                               {"expiresAt", servers::optional_json(invite.expires_at)},
                               {"maxUses", optional_integer(invite.max_uses)},
                               {"useCount", invite.use_count}});
    });

    router.post("/api/invites/{code}/join", [&c](Request& r) {
        const auto invite = require_invite_by_code(c.db, r.param("code"));
        const auto server_id = invite.server_id;
        // Membership comes before the expiry and limit checks, so a member who opens an old link
        // learns that they already belong, and no use is spent.
        if (servers::is_member(c.db, server_id, r.user_id)) {
            throw ApiError::conflict("invites.already_member",
                                     "You are already a member of this server.");
        }
        if (members::is_banned(c.db, server_id, r.user_id)) {
            throw ApiError::forbidden("invites.server_banned", "You are banned from this server.");
        }
        if (expired(invite)) throw ApiError(410, "invites.expired", "This invite has expired.");
        // Judges the row as loaded above, which gives an early answer; the conditional UPDATE
        // below is what enforces the limit.
        if (used_up(invite))
            throw ApiError(410, "invites.max_uses_exceeded", "This invite has been used up.");
        {
            // The counted use and the new membership belong together, so commit is reached only
            // when both succeed. With a limit of 5 and a count of 4, the update makes it 5; the
            // next join matches no row and throws.
            store::Transaction tx(c.db);
            // The use is counted only while the limit still allows it, so two joins racing for
            // the last use cannot both pass.
            c.db.prepare(
                    "UPDATE server_invites SET use_count = use_count + 1 WHERE id = ? AND "
                    "(max_uses IS NULL OR use_count < max_uses)")
                .bind_all(invite.id)
                .run();
            if (c.db.changes() == 0)
                throw ApiError(410, "invites.max_uses_exceeded", "This invite has been used up.");
            servers::add_member(c.db, server_id, r.user_id);
            tx.commit();
        }
        // Sent after the commit, so a client that reloads the member list on this event can find
        // the new member.
        c.events.to_server(server_id, "ServerMembersChanged", {{"serverId", server_id}});
        // The membership lookup succeeds only now that the caller has been added; it supplies the
        // access that the server record is built from.
        return Response::json(
            servers::server_record(c.db, servers::require_member(c.db, server_id, r.user_id)));
    });

    // Registered from here, so setting up the invite routes takes a single call.
    register_direct_invite_route(router, c);
}

}  // namespace murmika::invites
