/*
 * Turns rows of server_invites into InviteRow values and those into JSON. The reads share one
 * SELECT and one row reader, and a new invite is read back through the same path. Lookups also
 * return expired and used-up invites; expired() and used_up() only judge a loaded row, so callers
 * must ask them.
 */
#include "invites/invite_records.hpp"

#include <sodium.h>

#include "servers/server_records.hpp"
#include "store/ids.hpp"

namespace murmika::invites {
namespace {

constexpr std::size_t kCodeLength = 10;

// The column order must match the indexes in read_invite. The LEFT JOIN keeps an invite whose
// creator has no user row, with an empty name. Conditions are appended directly, hence the
// trailing space.
constexpr const char* kSelect =
    "SELECT i.id, i.code, i.server_id, COALESCE(u.display_name, ''), i.created_at, i.expires_at, "
    "i.max_uses, i.use_count FROM server_invites i LEFT JOIN users u ON u.id = i.creator_id ";

InviteRow read_invite(store::Statement& s) {
    return {s.text(0),
            s.text(1),
            s.text(2),
            s.text(3),
            s.text(4),
            s.optional_text(5),
            s.is_null(6) ? std::nullopt : std::optional(s.integer(6)),
            s.integer(7)};
}

// The condition becomes part of the SQL text, so it must be a fixed string with one placeholder;
// outside input belongs in `value`, which is bound.
std::optional<InviteRow> find_where(store::Database& db, const char* condition,
                                    const std::string& value) {
    auto s = db.prepare(std::string(kSelect) + condition);
    s.bind_all(value);
    if (!s.step()) return std::nullopt;
    return read_invite(s);
}

nlohmann::json optional_integer(const std::optional<std::int64_t>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

std::optional<InviteRow> find_invite(store::Database& db, const std::string& invite_id) {
    return find_where(db, "WHERE i.id = ?", invite_id);
}

std::optional<InviteRow> find_invite_by_code(store::Database& db, const std::string& code) {
    return find_where(db, "WHERE i.code = ?", code);
}

std::vector<InviteRow> server_invites(store::Database& db, const std::string& server_id) {
    auto s = db.prepare(std::string(kSelect) + "WHERE i.server_id = ? ORDER BY i.created_at DESC");
    s.bind_all(server_id);
    std::vector<InviteRow> list;
    while (s.step()) list.push_back(read_invite(s));
    return list;
}

InviteRow insert_invite(store::Database& db, const std::string& server_id,
                        const std::string& creator_id, const std::optional<std::string>& expires_at,
                        const std::optional<std::int64_t>& max_uses) {
    const auto id = store::new_id();
    auto insert = db.prepare(
        "INSERT INTO server_invites(id, code, server_id, creator_id, created_at, expires_at, "
        "max_uses) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Fills the first six placeholders; the seventh, max_uses, is bound below as a number or NULL.
    insert.bind_all(id, new_invite_code(), server_id, creator_id, store::now_timestamp(),
                    expires_at);
    if (max_uses) {
        insert.bind(7, *max_uses);
    } else {
        insert.bind_null(7);
    }
    insert.run();
    // Reading the row back supplies the creator's name from the join and the use count from the
    // table.
    return *find_invite(db, id);
}

nlohmann::json invite_record(const InviteRow& i) {
    return {{"id", i.id},
            {"code", i.code},
            {"creatorDisplayName", i.creator_name},
            {"createdAt", i.created_at},
            {"expiresAt", servers::optional_json(i.expires_at)},
            {"maxUses", optional_integer(i.max_uses)},
            {"useCount", i.use_count}};
}

// Compares timestamps as text, so both must share one format. An invite expiring exactly now
// counts as expired.
bool expired(const InviteRow& i) {
    return i.expires_at && *i.expires_at <= store::now_timestamp();
}

// With a limit of 5, a count of 4 still passes and 5 does not; without a limit this is false.
bool used_up(const InviteRow& i) {
    return i.max_uses && i.use_count >= *i.max_uses;
}

std::string new_invite_code() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string code;
    for (std::size_t i = 0; i < kCodeLength; ++i) {
        // The subtraction leaves out the string's terminating zero: 57 characters, so indexes run
        // from 0 to 56.
        code.push_back(kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)]);
    }
    return code;
}

}  // namespace murmika::invites
