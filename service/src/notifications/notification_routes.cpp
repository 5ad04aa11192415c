/*
 * Registers the routes by which a user lists, counts and marks read their notifications, with the
 * user taken from the request. The list goes through still_visible, which checks channel
 * permissions at the time of reading rather than when the notification was made. Marking read
 * updates the rows and then pushes fresh counts, so the user's other connections follow. The
 * handlers hold the context by reference, so it must outlive the router.
 */
#include "notifications/notification_routes.hpp"

#include <map>

#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "notifications/notification_center.hpp"
#include "servers/server_access.hpp"
#include "store/ids.hpp"

namespace murmika::notifications {

using http::ApiError;
using http::Request;
using http::Response;

namespace {

constexpr std::size_t kMaxIdsPerRequest = 500;

// A notification quotes its message; once the user may no longer view that channel (a role or
// override changed, or they left the server), it is left out rather than leaking the text.
nlohmann::json still_visible(store::Database& db, const std::string& user_id,
                             const nlohmann::json& list) {
    // Remembers the answer per channel, so 80 notifications from one channel cost one permission
    // check. It lives for one call, so a changed role shows in the next list.
    std::map<std::string, bool> visible;
    const auto may_view = [&](const std::string& channel_id) {
        const auto known = visible.find(channel_id);
        if (known != visible.end()) return known->second;
        bool ok = false;
        // Each lookup needs the one before it. A missing channel, server or membership leaves ok
        // false and hides the item; a member is found only when channel is set, so *channel holds
        // a value below.
        const auto channel = servers::find_channel(db, channel_id);
        const auto server = channel ? servers::find_server(db, channel->server_id) : std::nullopt;
        const auto member = server ? servers::load_member(db, *server, user_id) : std::nullopt;
        if (member) {
            ok = servers::channel_permissions(db, *member, *channel)
                     .has(permissions::Permission::ViewChannel);
        }
        visible[channel_id] = ok;
        return ok;
    };
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : list) {
        const auto channel = item.find("channelId");
        // An item with a null channelId, such as one about a friendship, is kept without a check.
        // is_string must come before get, which throws on null.
        if (channel != item.end() && channel->is_string() && !may_view(channel->get<std::string>()))
            continue;
        out.push_back(item);
    }
    return out;
}

}  // namespace

void register_notification_routes(http::Router& router, servers::CommunityContext& c) {
    router.get("/api/notifications", [&c](Request& r) {
        return Response::json(still_visible(c.db, r.user_id, notification_list(c.db, r.user_id)));
    });
    router.get("/api/notifications/unread-count", [&c](Request& r) {
        return Response::json({{"unreadCount", unread_count(c.db, r.user_id)}});
    });
    router.get("/api/notifications/channel-tag-counts",
               [&c](Request& r) { return Response::json(channel_tag_counts(c.db, r.user_id)); });

    // Exactly one of notificationIds, channelId, conversationId or markAll; only the caller's
    // own notifications are ever touched.
    router.post("/api/notifications/read", [&c](Request& r) {
        const auto body = http::json_object_body(r);
        const auto now = store::now_timestamp();
        // An explicit false counts as not chosen, so markAll false beside a channelId is still a
        // single choice.
        const auto mark_all = http::optional_bool(body, "markAll").value_or(false);
        const auto channel_id = http::optional_string(body, "channelId");
        const auto conversation_id = http::optional_string(body, "conversationId");
        // body is const, and reading a missing key from a const object with [] is undefined, so
        // contains must be asked first. Null counts as absent.
        const bool has_ids = body.contains("notificationIds") && !body["notificationIds"].is_null();
        // Counts the selectors given: markAll true with a channelId makes 2 and an empty object
        // makes 0, and both are refused.
        const int chosen = int{mark_all} + int{channel_id.has_value()} +
                           int{conversation_id.has_value()} + int{has_ids};
        if (chosen != 1) {
            throw ApiError::bad_request("common.request_invalid",
                                        "Name exactly one set of notifications to mark read.");
        }
        // The shared condition is_read = 0 keeps the first read_at of a row already read. The
        // user_id condition makes another user's id match no row, so it is passed over without an
        // error. The branches append their own condition after the trailing space.
        constexpr const char* kUpdate =
            "UPDATE notifications SET is_read = 1, read_at = ? WHERE user_id = ? AND is_read = 0 ";
        if (mark_all) {
            c.db.prepare(kUpdate).bind_all(now, r.user_id).run();
        } else if (channel_id) {
            c.db.prepare(std::string(kUpdate) + "AND channel_id = ?")
                .bind_all(now, r.user_id, *channel_id)
                .run();
        } else if (conversation_id) {
            c.db.prepare(std::string(kUpdate) + "AND conversation_id = ?")
                .bind_all(now, r.user_id, *conversation_id)
                .run();
        } else {
            const auto ids = http::string_list(body, "notificationIds");
            if (ids.size() > kMaxIdsPerRequest) {
                throw ApiError::bad_request("common.request_invalid", "Too many notifications.",
                                            {{"field", "notificationIds"}});
            }
            // Up to 500 updates share one transaction, so they are committed together rather than
            // one by one.
            store::Transaction tx(c.db);
            for (const auto& id : ids) {
                c.db.prepare(std::string(kUpdate) + "AND id = ?")
                    .bind_all(now, r.user_id, id)
                    .run();
            }
            tx.commit();
        }
        // Comes after the updates and the commit, so the pushed counts already reflect them; it
        // runs even if no row changed.
        publish_counts(c, r.user_id);
        return Response::no_content();
    });
}

}  // namespace murmika::notifications
