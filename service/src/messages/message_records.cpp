#include "messages/message_records.hpp"

#include "emojis/emoji_records.hpp"

namespace murmika::messages {
namespace {

nlohmann::json nullable(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

std::string sql(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) out += part;
    return out;
}

nlohmann::json attachments_of(store::Database& db, const std::string& message_id) {
    auto s = db.prepare(
        "SELECT id, file_name, content_type, size_bytes, url FROM message_attachments "
        "WHERE message_id = ? ORDER BY position");
    s.bind_all(message_id);
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) {
        const auto type = s.text(2);
        list.push_back({{"id", s.text(0)},
                        {"fileName", s.text(1)},
                        {"contentType", type},
                        {"sizeBytes", s.integer(3)},
                        {"isImage", type.rfind("image/", 0) == 0},
                        {"url", s.text(4)}});
    }
    return list;
}

nlohmann::json reply_of(store::Database& db, const MessageTables& tables,
                        const std::optional<std::string>& reply_to_id) {
    if (!reply_to_id) return nullptr;
    auto s =
        db.prepare(sql({"SELECT m.author_id, u.display_name, u.avatar_url, m.content, "
                        "m.is_deleted FROM ",
                        tables.messages, " m JOIN users u ON u.id = m.author_id WHERE m.id = ?"}));
    s.bind_all(*reply_to_id);
    if (!s.step()) return nullptr;
    const bool deleted = s.boolean(4);
    return {{"authorId", s.text(0)},
            {"authorDisplayName", s.text(1)},
            {"authorAvatarUrl", nullable(s.optional_text(2))},
            {"content", deleted ? std::string() : s.text(3)},
            {"isDeleted", deleted}};
}

}  // namespace

std::optional<MessageRow> find_message(store::Database& db, const MessageTables& tables,
                                       const std::string& scope_id, const std::string& message_id) {
    auto s = db.prepare(sql({"SELECT seq, id, ", tables.scope_column,
                             ", author_id, content, created_at, is_deleted FROM ", tables.messages,
                             " WHERE id = ? AND ", tables.scope_column, " = ?"}));
    s.bind_all(message_id, scope_id);
    if (!s.step()) return std::nullopt;
    return MessageRow{s.integer(0), s.text(1), s.text(2),   s.text(3),
                      s.text(4),    s.text(5), s.boolean(6)};
}

std::optional<MessageRow> find_message(store::Database& db, const std::string& channel_id,
                                       const std::string& message_id) {
    return find_message(db, kChannelMessages, channel_id, message_id);
}

std::set<std::string> reactors_of(store::Database& db, const std::string& message_id) {
    std::set<std::string> users;
    auto s = db.prepare("SELECT DISTINCT user_id FROM message_reactions WHERE message_id = ?");
    s.bind_all(message_id);
    while (s.step()) users.insert(s.text(0));
    return users;
}

nlohmann::json reaction_list(store::Database& db, const std::string& message_id,
                             const std::string& viewer_id) {
    return reaction_list(db, kChannelMessages, message_id, viewer_id);
}

nlohmann::json reaction_list(store::Database& db, const MessageTables& tables,
                             const std::string& message_id, const std::string& viewer_id) {
    // Custom reactions carry their emoji, marked external when it comes from another server
    // than the message's; a reaction whose emoji is gone is not shown.
    const std::string external = tables.channel_scoped ? "e.server_id <> ch.server_id" : "1";
    const std::string channel_join =
        tables.channel_scoped ? sql({"JOIN channels ch ON ch.id = m.channel_id "}) : std::string();
    auto s = db.prepare(sql(
        {"SELECT r.emoji_key, r.kind, COUNT(*), MAX(CASE WHEN r.user_id = ? THEN 1 ELSE 0 END), "
         "MIN(r.created_seq) AS first, "
         "e.id, e.server_id, e.name, e.object_key, e.image_url, e.is_animated, ",
         external, ", src.name FROM ", tables.reactions, " r JOIN ", tables.messages,
         " m ON m.id = r.message_id ", channel_join,
         "LEFT JOIN server_emojis e ON r.kind = 'custom' AND e.id = r.emoji_key "
         "LEFT JOIN servers src ON src.id = e.server_id "
         "WHERE r.message_id = ? AND (r.kind = 'unicode' OR e.id IS NOT NULL) "
         // The keys of the joined rows too: each is one row per group, which PostgreSQL wants
         // named before it reads their other columns.
         "GROUP BY r.emoji_key, r.kind, e.id, src.id",
         tables.channel_scoped ? ", ch.id" : "", " ORDER BY first"}));
    s.bind_all(viewer_id, message_id);
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) {
        const auto key = s.text(0);
        const bool unicode = s.text(1) == "unicode";
        nlohmann::json custom = nullptr;
        if (!unicode) {
            const emojis::EmojiRow emoji{s.text(5), s.text(6), s.text(7),
                                         s.text(8), s.text(9), s.boolean(10)};
            custom = emojis::emoji_record(emoji,
                                          s.boolean(11) ? std::optional(s.text(12)) : std::nullopt);
        }
        list.push_back({{"key", key},
                        {"kind", s.text(1)},
                        {"unicodeEmoji", unicode ? nlohmann::json(key) : nlohmann::json(nullptr)},
                        {"customEmoji", std::move(custom)},
                        {"count", s.integer(2)},
                        {"reactedByCurrentUser", s.boolean(3)}});
    }
    return list;
}

nlohmann::json message_record(store::Database& db, const MessageTables& tables,
                              const std::string& message_id, const std::string& viewer_id) {
    const char* pinned = tables.channel_scoped ? "m.pinned_at" : "NULL";
    auto s =
        db.prepare(sql({"SELECT m.id, m.", tables.scope_column,
                        ", m.author_id, u.username, u.display_name, u.avatar_url, "
                        "m.content, m.created_at, m.edited_at, m.is_deleted, ",
                        pinned, ", m.reply_to_id, m.link_preview, m.nonce FROM ", tables.messages,
                        " m JOIN users u ON u.id = m.author_id WHERE m.id = ?"}));
    s.bind_all(message_id);
    if (!s.step()) return nullptr;
    const bool deleted = s.boolean(9);
    nlohmann::json preview = nullptr;
    if (const auto raw = s.optional_text(12); raw && !deleted) {
        preview = nlohmann::json::parse(*raw, nullptr, false);
        if (preview.is_discarded()) preview = nullptr;
    }
    nlohmann::json record = {
        {"id", s.text(0)},
        {tables.scope_field, s.text(1)},
        {"authorId", s.text(2)},
        {"authorUsername", s.text(3)},
        {"authorDisplayName", s.text(4)},
        {"authorAvatarUrl", nullable(s.optional_text(5))},
        {"content", deleted ? std::string() : s.text(6)},
        {"createdAt", s.text(7)},
        {"editedAt", nullable(s.optional_text(8))},
        {"isDeleted", deleted},
        {"replyTo", reply_of(db, tables, s.optional_text(11))},
        {"attachments", deleted || !tables.channel_scoped ? nlohmann::json::array()
                                                          : attachments_of(db, message_id)},
        {"reactions",
         deleted ? nlohmann::json::array() : reaction_list(db, tables, message_id, viewer_id)},
        {"linkPreview", preview},
        {"nonce", nullable(s.optional_text(13))}};
    if (tables.channel_scoped) record["pinnedAt"] = nullable(s.optional_text(10));
    return record;
}

nlohmann::json message_record(store::Database& db, const std::string& message_id,
                              const std::string& viewer_id) {
    return message_record(db, kChannelMessages, message_id, viewer_id);
}

std::vector<nlohmann::json> message_records(store::Database& db, const MessageTables& tables,
                                            const std::vector<std::string>& message_ids,
                                            const std::string& viewer_id) {
    std::vector<nlohmann::json> out;
    out.reserve(message_ids.size());
    for (const auto& id : message_ids) out.push_back(message_record(db, tables, id, viewer_id));
    return out;
}

std::vector<nlohmann::json> message_records(store::Database& db,
                                            const std::vector<std::string>& message_ids,
                                            const std::string& viewer_id) {
    return message_records(db, kChannelMessages, message_ids, viewer_id);
}

}  // namespace murmika::messages
