/*
 * Reports and moves a user's read position in a channel. All three routes answer through
 * read_state(), which works out the unread count from the position on each call, so no counter has
 * to be kept in step with new or deleted messages. A position is a message's seq; the message id
 * and time stored beside it are there to be handed back to the client. Only the PUT route writes.
 */
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "messages/message_records.hpp"
#include "messages/message_routes.hpp"
#include "store/ids.hpp"

namespace murmika::messages {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;

namespace {

// Unread: messages of others after the read position. Without a stored position, everything
// posted since the member joined counts.
nlohmann::json read_state(store::Database& db, const std::string& channel_id,
                          const std::string& server_id, const std::string& user_id) {
    // AUTOINCREMENT numbers start at 1, so 0 lies before every message. The id and time stay
    // unset, and are sent as null, until a position is stored.
    std::int64_t last_seq = 0;
    std::optional<std::string> last_id;
    std::optional<std::string> last_at;
    auto stored = db.prepare(
        "SELECT last_read_seq, last_read_message_id, last_read_at FROM channel_read_states "
        "WHERE channel_id = ? AND user_id = ?");
    stored.bind_all(channel_id, user_id);
    if (stored.step()) {
        last_seq = stored.integer(0);
        last_id = stored.optional_text(1);
        last_at = stored.optional_text(2);
    } else {
        // The newest message no later than the join acts as the position. If its seq is 120, only
        // messages after 120 can count; if the channel had none by then, COALESCE gives 0 and
        // nothing is held back. The timestamps are compared as stored, so created_at and joined_at
        // must share one sortable format.
        auto joined = db.prepare(
            "SELECT COALESCE(MAX(m.seq), 0) FROM channel_messages m, server_members sm "
            "WHERE m.channel_id = ? AND sm.server_id = ? AND sm.user_id = ? AND m.created_at <= "
            "sm.joined_at");
        joined.bind_all(channel_id, server_id, user_id);
        if (joined.step()) last_seq = joined.integer(0);
    }
    auto unread = db.prepare(
        "SELECT COUNT(*), MIN(seq) FROM channel_messages WHERE channel_id = ? AND seq > ? AND "
        "is_deleted = 0 AND author_id <> ?");
    unread.bind_all(channel_id, last_seq, user_id);
    unread.step();
    const auto count = unread.integer(0);
    nlohmann::json state{
        {"channelId", channel_id},
        {"unreadCount", count},
        {"firstUnreadAt", nullptr},
        {"firstUnreadMessageId", nullptr},
        {"lastReadAt", last_at ? nlohmann::json(*last_at) : nlohmann::json(nullptr)},
        {"lastReadMessageId", last_id ? nlohmann::json(*last_id) : nlohmann::json(nullptr)}};
    // The newest message this count has seen: a client that also counts live messages adds
    // only those created after it, so a message is never counted twice or missed around a reload.
    auto latest = db.prepare(
        "SELECT created_at FROM channel_messages WHERE channel_id = ? ORDER BY seq DESC LIMIT 1");
    latest.bind_all(channel_id);
    // Deleted messages and the user's own are included here, unlike in the unread count, because
    // this marks how far the count has looked. An empty channel gives null.
    state["latestMessageAt"] = latest.step() ? nlohmann::json(latest.text(0)) : nlohmann::json();
    // With no matching rows MIN(seq) is NULL, so column 1 is read only when the count is above
    // zero.
    if (count > 0) {
        auto first = db.prepare("SELECT id, created_at FROM channel_messages WHERE seq = ?");
        first.bind_all(unread.integer(1));
        if (first.step()) {
            state["firstUnreadMessageId"] = first.text(0);
            state["firstUnreadAt"] = first.text(1);
        }
    }
    return state;
}

}  // namespace

void register_read_state_routes(http::Router& router, servers::CommunityContext& c) {
    router.get("/api/servers/{serverId}/read-states", [&c](Request& r) {
        const auto access = servers::require_member(c.db, r.param("serverId"), r.user_id);
        auto s = c.db.prepare("SELECT id FROM channels WHERE server_id = ? AND type = 'text'");
        s.bind_all(access.server.id);
        std::vector<std::string> ids;
        while (s.step()) ids.push_back(s.text(0));
        nlohmann::json list = nlohmann::json::array();
        for (const auto& id : ids) {
            const auto channel = servers::find_channel(c.db, id);
            // A channel the member may not view is left out of the list instead of failing the
            // whole request.
            if (!servers::channel_permissions(c.db, access, *channel).has(Permission::ViewChannel))
                continue;
            list.push_back(read_state(c.db, id, access.server.id, r.user_id));
        }
        return Response::json(list);
    });

    router.get("/api/channels/{channelId}/read-state", [&c](Request& r) {
        const auto access =
            servers::require_channel_access(c.db, r.param("channelId"), r.user_id, {});
        return Response::json(
            read_state(c.db, access.channel.id, access.channel.server_id, r.user_id));
    });

    router.put("/api/channels/{channelId}/read-state", [&c](Request& r) {
        const auto access =
            servers::require_channel_access(c.db, r.param("channelId"), r.user_id, {});
        const auto message_id =
            http::required_string(http::json_object_body(r), "lastReadMessageId");
        // No test for deletion is made here, unlike in the reaction routes: the message serves
        // only as a place in the order, and its seq still gives that.
        const auto message = find_message(c.db, access.channel.id, message_id);
        if (!message) throw ApiError::not_found("messages.message_not_found", "Message not found.");
        // The position only moves forward: a late acknowledgement never marks newer reads unread.
        c.db.prepare(
                "INSERT INTO channel_read_states(channel_id, user_id, last_read_seq, "
                "last_read_message_id, last_read_at) "
                "VALUES (?, ?, ?, ?, ?) ON CONFLICT(channel_id, user_id) DO UPDATE SET "
                "last_read_seq = excluded.last_read_seq, last_read_message_id = "
                "excluded.last_read_message_id, "
                "last_read_at = excluded.last_read_at WHERE excluded.last_read_seq > "
                "channel_read_states.last_read_seq")
            .bind_all(access.channel.id, r.user_id, message->seq, message->id,
                      store::now_timestamp())
            .run();
        // Read back from the table, so a late request is answered with the position that stands,
        // not the one it sent. With seq 120 stored, acknowledging 115 changes nothing and the
        // reply still names message 120.
        return Response::json(
            read_state(c.db, access.channel.id, access.channel.server_id, r.user_id));
    });
}

}  // namespace murmika::messages
