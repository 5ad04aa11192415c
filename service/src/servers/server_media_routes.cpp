#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "servers/server_access.hpp"
#include "servers/server_records.hpp"
#include "servers/server_routes.hpp"
#include "uploads/upload_service.hpp"

namespace murmika::servers {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;

namespace {

// Ties together the values that differ between the two images, so a new kind of image needs an
// entry in kSlots and a matching column in servers.
struct MediaSlot {
    const char* path;     // "icon" or "background"
    const char* column;   // fixed column name, never from input
    const char* purpose;  // upload purpose
};

constexpr MediaSlot kSlots[] = {
    {"icon", "icon_url", "server-icon"},
    {"background", "background_url", "server-background"},
};

// The upload service is an optional pointer in the context. Without it, opening a session and
// completing an upload answer 503, while removal still works because it never asks for the
// service.
uploads::UploadService& uploads_of(CommunityContext& c) {
    if (!c.uploads)
        throw ApiError(503, "moderation.server_media_invalid", "File storage is not available.");
    return *c.uploads;
}

Response save(CommunityContext& c, const MemberAccess& access, const MediaSlot& slot,
              const std::optional<std::string>& url) {
    c.db.prepare(std::string("UPDATE servers SET ") + slot.column + " = ? WHERE id = ?")
        .bind_all(url, access.server.id)
        .run();
    c.events.to_server(access.server.id, "ServerUpdated", {{"serverId", access.server.id}});
    return Response::json(
        server_record(c.db, require_member(c.db, access.server.id, access.user_id)));
}

}  // namespace

void register_server_media_routes(http::Router& router, CommunityContext& c) {
    // The handlers keep a reference to the slot beyond this loop. That works because kSlots has
    // static storage; a local copy of the slot would dangle.
    for (const MediaSlot& slot : kSlots) {
        const std::string base = std::string("/api/servers/{serverId}/") + slot.path;
        router.post(base + "/upload-session", [&c, &slot](Request& r) {
            const auto access = require_member(c.db, r.param("serverId"), r.user_id);
            require_permission(access, Permission::ManageServerSettings);
            const auto request = uploads::read_upload_request(http::json_object_body(r));
            return Response::json(
                uploads_of(c)
                    .create_session(r.user_id, request, uploads::UploadRules::image(slot.purpose))
                    .to_json());
        });
        router.post(base + "/complete", [&c, &slot](Request& r) {
            const auto access = require_member(c.db, r.param("serverId"), r.user_id);
            require_permission(access, Permission::ManageServerSettings);
            const auto key = http::required_string(http::json_object_body(r), "objectKey");
            auto& uploads = uploads_of(c);
            try {
                // Runs before save, so a key that is refused for this user and purpose leaves the
                // stored image unchanged. Its ApiErrors are all turned into one 400 answer.
                uploads.take(key, r.user_id, slot.purpose);
            } catch (const ApiError&) {
                throw ApiError::bad_request("moderation.server_media_invalid",
                                            "The image was not uploaded.");
            }
            return save(c, access, slot, uploads.public_url(key));
        });
        router.del(base, [&c, &slot](Request& r) {
            const auto access = require_member(c.db, r.param("serverId"), r.user_id);
            require_permission(access, Permission::ManageServerSettings);
            return save(c, access, slot, std::nullopt);
        });
    }
}

}  // namespace murmika::servers
