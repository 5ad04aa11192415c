#include "servers/server_routes.hpp"

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "servers/hub_bridge.hpp"
#include "servers/name_rules.hpp"
#include "servers/server_creation.hpp"
#include "servers/server_records.hpp"

namespace murmika::servers {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;

namespace {

std::string server_name_from(const nlohmann::json& body) {
    auto checked = check_name(http::required_string(body, "name"));
    if (auto* name = std::get_if<std::string>(&checked)) return std::move(*name);
    switch (std::get<NameProblem>(checked)) {
        case NameProblem::too_long:
            throw ApiError::bad_request("moderation.server_name_too_long", "The name is too long.",
                                        {{"max", kMaxNameLength}});
        case NameProblem::forbidden:
            throw ApiError::bad_request("moderation.server_name_invalid",
                                        "The name holds characters it may not.");
        default:
            throw ApiError::bad_request("moderation.server_name_required", "A name is required.");
    }
}

}  // namespace

void register_server_routes(http::Router& router, CommunityContext& c) {
    router.get("/api/servers", [&c](Request& r) {
        auto ids = c.db.prepare(
            "SELECT s.id FROM servers s JOIN server_members m ON m.server_id = s.id "
            "WHERE m.user_id = ? ORDER BY m.joined_at, s.id");
        ids.bind_all(r.user_id);
        nlohmann::json list = nlohmann::json::array();
        std::vector<std::string> server_ids;
        while (ids.step()) server_ids.push_back(ids.text(0));
        for (const auto& id : server_ids) {
            list.push_back(server_record(c.db, require_member(c.db, id, r.user_id)));
        }
        return Response::json(list);
    });

    router.get("/api/servers/{serverId}", [&c](Request& r) {
        return Response::json(
            server_record(c.db, require_member(c.db, r.param("serverId"), r.user_id)));
    });

    router.post("/api/servers", [&c](Request& r) {
        const auto name = server_name_from(http::json_object_body(r));
        const auto created = create_server(c.db, r.user_id, name);
        return Response::json(
            server_record(c.db, require_member(c.db, created.server_id, r.user_id)), 201);
    });

    router.patch("/api/servers/{serverId}", [&c](Request& r) {
        auto access = require_member(c.db, r.param("serverId"), r.user_id);
        require_permission(access, Permission::ManageServerSettings);
        const auto name = server_name_from(http::json_object_body(r));
        c.db.prepare("UPDATE servers SET name = ? WHERE id = ?")
            .bind_all(name, access.server.id)
            .run();
        access.server.name = name;
        c.events.to_server(access.server.id, "ServerUpdated", {{"serverId", access.server.id}});
        return Response::json(server_record(c.db, access));
    });

    router.del("/api/servers/{serverId}", [&c](Request& r) {
        const auto access = require_member(c.db, r.param("serverId"), r.user_id);
        if (!access.is_owner()) {
            throw ApiError::forbidden("messages.operation_forbidden",
                                      "Only the owner can delete the server.");
        }
        const auto channel_ids = channel_ids_of(c.db, access.server.id);
        std::vector<std::string> members;
        auto s = c.db.prepare("SELECT user_id FROM server_members WHERE server_id = ?");
        s.bind_all(access.server.id);
        while (s.step()) members.push_back(s.text(0));
        c.db.prepare("DELETE FROM servers WHERE id = ?").bind_all(access.server.id).run();
        // Every member hears of it, also those not watching the server right now.
        for (const auto& user_id : members) {
            c.events.to_user(user_id, "ServerRemoved",
                             {{"serverId", access.server.id}, {"reason", "deleted"}});
            c.events.remove_from_server(user_id, access.server.id, channel_ids);
        }
        return Response::no_content();
    });

    router.del("/api/servers/{serverId}/membership", [&c](Request& r) {
        const auto access = require_member(c.db, r.param("serverId"), r.user_id);
        if (access.is_owner()) {
            throw ApiError::bad_request("moderation.owner_cannot_leave",
                                        "The owner cannot leave the server.");
        }
        c.db.prepare("DELETE FROM server_members WHERE server_id = ? AND user_id = ?")
            .bind_all(access.server.id, r.user_id)
            .run();
        c.events.remove_from_server(r.user_id, access.server.id,
                                    channel_ids_of(c.db, access.server.id));
        c.events.to_server(access.server.id, "ServerMembersChanged",
                           {{"serverId", access.server.id}});
        return Response::no_content();
    });

    router.put("/api/servers/{serverId}/membership/mentions", [&c](Request& r) {
        const auto access = require_member(c.db, r.param("serverId"), r.user_id);
        const auto body = http::json_object_body(r);
        const auto enabled = http::optional_bool(body, "mentionsEnabled");
        if (!enabled) {
            throw ApiError::bad_request("common.request_invalid", "mentionsEnabled is required.",
                                        {{"field", "mentionsEnabled"}});
        }
        c.db.prepare(
                "UPDATE server_members SET mentions_enabled = ? WHERE server_id = ? AND user_id = "
                "?")
            .bind_all(*enabled, access.server.id, r.user_id)
            .run();
        return Response::json({{"userId", r.user_id}, {"mentionsEnabled", *enabled}});
    });
}

}  // namespace murmika::servers
