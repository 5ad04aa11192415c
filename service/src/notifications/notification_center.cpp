/*
 * Stores notifications, reads them back as JSON with the names they refer to, and pushes records
 * and counts to the receiver. notify rereads its new row through the same select and read_record
 * as notification_list, so pushed and listed records have one shape. Counts are worked out from
 * the unread rows on each call, not stored, so code that changes is_read must call publish_counts
 * itself.
 */
#include "notifications/notification_center.hpp"

#include "store/ids.hpp"

namespace murmika::notifications {
namespace {

// Caps the list but not the counts: with 130 unread, the list has 100 records and unreadCount says
// 130.
constexpr std::int64_t kListLimit = 100;

nlohmann::json nullable(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// read_record takes these columns by position, 0 to 17, so a new column belongs at the end. The
// left joins keep a notification whose server, channel, actor or conversation is unset or gone;
// its name is then null. The trailing space lets callers append a WHERE.
constexpr const char* kSelect =
    "SELECT n.id, n.type, n.title, n.body, n.is_read, n.created_at, n.read_at, n.server_id, "
    "s.name, n.channel_id, c.name, n.message_id, n.conversation_id, n.actor_id, u.display_name, "
    "u.avatar_url, n.friendship_id, cv.name FROM notifications n "
    "LEFT JOIN servers s ON s.id = n.server_id LEFT JOIN channels c ON c.id = n.channel_id "
    "LEFT JOIN users u ON u.id = n.actor_id "
    "LEFT JOIN conversations cv ON cv.id = n.conversation_id ";

nlohmann::json read_record(store::Statement& s) {
    nlohmann::json actor = nullptr;
    // Column 14 comes from the users join, so it is null when the actor's row is gone; the actor
    // is then null as a whole rather than an id without a name.
    if (const auto actor_id = s.optional_text(13); actor_id && !s.is_null(14)) {
        actor = {{"userId", *actor_id},
                 {"displayName", s.text(14)},
                 {"avatarUrl", nullable(s.optional_text(15))}};
    }
    // Column 11 fills one of two keys, chosen by column 12: message m1 in conversation v1 gives a
    // null messageId and conversationMessageId m1, and without a conversation it is the other way
    // round.
    return {{"id", s.text(0)},
            {"type", s.text(1)},
            {"title", s.text(2)},
            {"body", s.text(3)},
            {"isRead", s.boolean(4)},
            {"createdAt", s.text(5)},
            {"readAt", nullable(s.optional_text(6))},
            {"serverId", nullable(s.optional_text(7))},
            {"serverName", nullable(s.optional_text(8))},
            {"channelId", nullable(s.optional_text(9))},
            {"channelName", nullable(s.optional_text(10))},
            {"messageId", s.is_null(12) ? nullable(s.optional_text(11)) : nlohmann::json(nullptr)},
            {"conversationId", nullable(s.optional_text(12))},
            {"conversationName", nullable(s.optional_text(17))},
            // A conversation's notification names its message here rather than in messageId.
            {"conversationMessageId",
             s.is_null(12) ? nlohmann::json(nullptr) : nullable(s.optional_text(11))},
            {"friendshipId", nullable(s.optional_text(16))},
            {"actor", actor}};
}

}  // namespace

void notify(servers::CommunityContext& c, const NewNotification& n) {
    const auto id = store::new_id();
    c.db.prepare(
            "INSERT INTO notifications(id, user_id, type, title, body, created_at, server_id, "
            "channel_id, message_id, actor_id, conversation_id, friendship_id) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(id, n.user_id, n.type, n.title, n.body, store::now_timestamp(), n.server_id,
                  n.channel_id, n.message_id, n.actor_id, n.conversation_id, n.friendship_id)
        .run();
    // The row is read back because the server, channel and actor names come from the joins, not
    // from n.
    auto s = c.db.prepare(std::string(kSelect) + "WHERE n.id = ?");
    s.bind_all(id);
    if (s.step()) c.events.to_user(n.user_id, "NotificationCreated", read_record(s));
    publish_counts(c, n.user_id);
}

nlohmann::json notification_list(store::Database& db, const std::string& user_id) {
    auto s = db.prepare(std::string(kSelect) + "WHERE n.user_id = ? ORDER BY n.seq DESC LIMIT ?");
    s.bind_all(user_id, kListLimit);
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) list.push_back(read_record(s));
    return list;
}

std::int64_t unread_count(store::Database& db, const std::string& user_id) {
    auto s = db.prepare("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0");
    s.bind_all(user_id);
    // COUNT without GROUP BY gives one row even when nothing matches, so the result is 0 then.
    s.step();
    return s.integer(0);
}

// A channel with no unread tags has no entry, so a reader must take absence as zero. Other types
// count only in the total: two user_tagged and one message_reacted unread in a channel give 2 here
// and 3 in unread_count.
nlohmann::json channel_tag_counts(store::Database& db, const std::string& user_id) {
    auto s = db.prepare(
        "SELECT channel_id, COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0 AND "
        "channel_id IS NOT NULL AND type IN ('user_tagged', 'role_tagged', 'reply_received') "
        "GROUP BY channel_id ORDER BY channel_id");
    s.bind_all(user_id);
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) list.push_back({{"channelId", s.text(0)}, {"count", s.integer(1)}});
    return list;
}

nlohmann::json counts_payload(store::Database& db, const std::string& user_id) {
    return {{"unreadCount", unread_count(db, user_id)},
            {"channelTagCounts", channel_tag_counts(db, user_id)}};
}

void publish_counts(servers::CommunityContext& c, const std::string& user_id) {
    c.events.to_user(user_id, "NotificationCountsUpdated", counts_payload(c.db, user_id));
}

}  // namespace murmika::notifications
