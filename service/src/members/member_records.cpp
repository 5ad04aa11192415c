/*
 * Joins server memberships with user profiles and turns each row into the JSON record that clients
 * receive. The full list, a directory page and the single lookup all extend the same SELECT text,
 * so one row reader serves all three. Role ids come from separate queries: in bulk for the full
 * list, one member at a time for a page or a single record.
 */
#include "members/member_records.hpp"

#include <map>

namespace murmika::members {
namespace {

// The shown name lower-cased (ASCII, kept on the membership row) sorts the directory; the user
// id breaks ties.
constexpr const char* kSelect =
    "SELECT m.user_id, u.username, u.display_name, m.nickname, u.avatar_url, u.presence, "
    "m.is_muted, m.is_text_muted, m.timed_out_until, m.mentions_enabled, m.joined_at, u.is_bot, "
    "m.sort_name FROM server_members m JOIN users u ON u.id = m.user_id WHERE m.server_id = ? ";

nlohmann::json nullable(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// Rows arrive highest position first across the whole server, and appending keeps that order
// inside each user's vector. A member without roles gets no key at all.
std::map<std::string, std::vector<std::string>> role_ids_by_user(store::Database& db,
                                                                 const std::string& server_id) {
    std::map<std::string, std::vector<std::string>> out;
    auto s = db.prepare(
        "SELECT mr.user_id, mr.role_id FROM member_roles mr JOIN roles r ON r.id = mr.role_id "
        "WHERE mr.server_id = ? ORDER BY r.position DESC");
    s.bind_all(server_id);
    while (s.step()) out[s.text(0)].push_back(s.text(1));
    return out;
}

// One member's roles, highest first; a page looks these up per row instead of reading the
// whole server's role table.
std::vector<std::string> role_ids_of(store::Database& db, const std::string& server_id,
                                     const std::string& user_id) {
    auto s = db.prepare(
        "SELECT mr.role_id FROM member_roles mr JOIN roles r ON r.id = mr.role_id "
        "WHERE mr.server_id = ? AND mr.user_id = ? ORDER BY r.position DESC");
    s.bind_all(server_id, user_id);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
}

// The column numbers follow the order of kSelect, as does column 12 in directory_rows; inserting a
// column in the middle of that list shifts them all.
nlohmann::json read_member(store::Statement& s, const std::vector<std::string>& role_ids) {
    return {{"userId", s.text(0)},
            {"username", s.text(1)},
            {"displayName", s.text(2)},
            {"nickname", nullable(s.optional_text(3))},
            {"avatarUrl", nullable(s.optional_text(4))},
            {"status", s.text(5)},
            {"roleIds", role_ids},
            {"isMuted", s.boolean(6)},
            {"isTextMuted", s.boolean(7)},
            {"timedOutUntil", nullable(s.optional_text(8))},
            {"mentionsEnabled", s.boolean(9)},
            {"joinedAt", s.text(10)},
            {"isBot", s.boolean(11)}};
}

}  // namespace

std::vector<nlohmann::json> member_records(store::Database& db, const std::string& server_id) {
    const auto roles = role_ids_by_user(db, server_id);
    auto s = db.prepare(std::string(kSelect) + "ORDER BY m.sort_name, m.user_id");
    s.bind_all(server_id);
    std::vector<nlohmann::json> out;
    while (s.step()) {
        // A missing key means no roles, which must still give an empty array in the record.
        const auto it = roles.find(s.text(0));
        out.push_back(read_member(s, it == roles.end() ? std::vector<std::string>{} : it->second));
    }
    return out;
}

std::vector<DirectoryRow> directory_rows(
    store::Database& db, const std::string& server_id,
    const std::optional<std::pair<std::string, std::string>>& after, std::size_t limit) {
    // Two shapes of the query so that each walks the directory index from its start point.
    constexpr const char* kOrder = "ORDER BY m.sort_name, m.user_id LIMIT ?";
    // The pair comparison looks at user_id only when the sort names are equal: after ("anna",
    // "u5") comes ("anna", "u7"), but not ("anna", "u3"). Paging needs this to match the ORDER BY
    // exactly, or rows would be skipped or repeated.
    auto s =
        after ? db.prepare(std::string(kSelect) + "AND (m.sort_name, m.user_id) > (?, ?) " + kOrder)
              : db.prepare(std::string(kSelect) + kOrder);
    // The server id fills the placeholder inside kSelect, so it is bound first, and the limit is
    // last in both shapes.
    if (after) {
        s.bind_all(server_id, after->first, after->second, static_cast<std::int64_t>(limit));
    } else {
        s.bind_all(server_id, static_cast<std::int64_t>(limit));
    }
    std::vector<DirectoryRow> out;
    while (s.step()) {
        // The sort name travels beside the record, not in it, because the caller needs it to build
        // the next cursor.
        out.push_back({s.text(12), read_member(s, role_ids_of(db, server_id, s.text(0)))});
    }
    return out;
}

std::optional<nlohmann::json> member_record(store::Database& db, const std::string& server_id,
                                            const std::string& user_id) {
    auto s = db.prepare(std::string(kSelect) + "AND m.user_id = ?");
    s.bind_all(server_id, user_id);
    // The join is an inner one, so a membership without its user row also ends here.
    if (!s.step()) return std::nullopt;
    return read_member(s, role_ids_of(db, server_id, user_id));
}

}  // namespace murmika::members
