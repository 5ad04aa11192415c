/*
 * Reads custom emoji from the database and turns them into JSON for the client. Queries that
 * return emoji share one column list and one row reader, and emoji_record gives every list the
 * same shape. A server's list holds its own emoji and, with the right permission, those from the
 * member's other servers; the list outside a server uses the same external query with no server
 * left out.
 */
#include "emojis/emoji_records.hpp"

#include "http/api_error.hpp"

namespace murmika::emojis {

namespace {

// read_row takes these by position, so both must change together. Queries must name server_emojis
// `e`. A column added here also moves the server name that external_emojis reads at index 6.
constexpr const char* kColumns =
    "e.id, e.server_id, e.name, e.object_key, e.image_url, e.is_animated";

EmojiRow read_row(const store::Statement& s) {
    return {s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.boolean(5)};
}

// Rows of other servers the user belongs to; the server's name follows the emoji columns.
nlohmann::json external_emojis(store::Database& db, const std::string& user_id,
                               const std::string& except_server_id) {
    // The join on server_members limits the result to servers the user is in. Sorting by server id
    // after the name keeps two servers of the same name from mixing their emoji. The user id is
    // bound first because its placeholder stands in the join, ahead of the WHERE.
    auto s = db.prepare(std::string("SELECT ") + kColumns +
                        ", s.name FROM server_emojis e JOIN servers s ON s.id = e.server_id "
                        "JOIN server_members m ON m.server_id = e.server_id AND m.user_id = ? "
                        "WHERE e.server_id <> ? "
                        "ORDER BY lower(s.name), s.id, lower(e.name)");
    s.bind_all(user_id, except_server_id);
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) list.push_back(emoji_record(read_row(s), s.text(6)));
    return list;
}

}  // namespace

std::optional<EmojiRow> find_emoji(store::Database& db, const std::string& emoji_id) {
    auto s = db.prepare(std::string("SELECT ") + kColumns + " FROM server_emojis e WHERE e.id = ?");
    s.bind_all(emoji_id);
    if (!s.step()) return std::nullopt;
    return read_row(s);
}

// An emoji of another server gets the same 404 as a missing one.
EmojiRow require_server_emoji(store::Database& db, const std::string& server_id,
                              const std::string& emoji_id) {
    auto emoji = find_emoji(db, emoji_id);
    if (!emoji || emoji->server_id != server_id) {
        throw http::ApiError::not_found("moderation.emoji_not_found", "The emoji was not found.");
    }
    return std::move(*emoji);
}

std::int64_t emoji_count(store::Database& db, const std::string& server_id) {
    auto s = db.prepare("SELECT COUNT(*) FROM server_emojis WHERE server_id = ?");
    s.bind_all(server_id);
    return s.step() ? s.integer(0) : 0;
}

// sourceServerName is always present, as null for a server's own emoji.
nlohmann::json emoji_record(const EmojiRow& emoji,
                            const std::optional<std::string>& source_server_name) {
    return {{"id", emoji.id},
            {"name", emoji.name},
            {"imageUrl", emoji.image_url},
            {"isAnimated", emoji.is_animated},
            {"isExternal", source_server_name.has_value()},
            {"sourceServerName",
             source_server_name ? nlohmann::json(*source_server_name) : nlohmann::json(nullptr)}};
}

nlohmann::json server_emoji_list(store::Database& db, const servers::MemberAccess& access) {
    auto s = db.prepare(std::string("SELECT ") + kColumns +
                        " FROM server_emojis e WHERE e.server_id = ? "
                        "ORDER BY lower(e.name)");
    s.bind_all(access.server.id);
    nlohmann::json list = nlohmann::json::array();
    while (s.step()) list.push_back(emoji_record(read_row(s)));
    // The external emoji are appended after the server's own, each list keeping its own order.
    // Excluding this server's id prevents its emoji from appearing twice.
    if (access.has(permissions::Permission::UseExternalEmoji)) {
        for (auto& external : external_emojis(db, access.user_id, access.server.id)) {
            list.push_back(std::move(external));
        }
    }
    return list;
}

nlohmann::json user_emoji_list(store::Database& db, const std::string& user_id) {
    // No server id equals the empty text, so every server of the user counts.
    return external_emojis(db, user_id, std::string());
}

}  // namespace murmika::emojis
