/*
 * Answers how two users stand to each other by querying the friendships and user_blocks tables on
 * each call, with nothing cached between calls. Pair lookups sort the two ids first, so one row is
 * found whichever user is named first, and the direction of the request is read from requester_id.
 * relationship_state combines both tables from one viewer's side, and a block made by the target
 * is not shown to the viewer.
 */
#include "friends/relationships.hpp"

namespace murmika::friends {
namespace {

// read() picks columns by position, so their order here must match its indexes 0 to 5. The
// trailing space lets a WHERE clause be appended.
constexpr const char* kSelect =
    "SELECT id, requester_id, addressee_id, status, created_at, accepted_at FROM friendships ";

Friendship read(store::Statement& s) {
    return {s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.optional_text(5)};
}

}  // namespace

std::pair<std::string, std::string> ordered_pair(const std::string& a, const std::string& b) {
    // Byte-wise order: ("bob", "alice") and ("alice", "bob") both give ("alice", "bob").
    return a < b ? std::pair{a, b} : std::pair{b, a};
}

std::optional<Friendship> find_friendship(store::Database& db, const std::string& id) {
    auto s = db.prepare(std::string(kSelect) + "WHERE id = ?");
    s.bind_all(id);
    if (!s.step()) return std::nullopt;
    return read(s);
}

std::optional<Friendship> friendship_between(store::Database& db, const std::string& a,
                                             const std::string& b) {
    const auto [low, high] = ordered_pair(a, b);
    auto s = db.prepare(std::string(kSelect) + "WHERE user_low = ? AND user_high = ?");
    s.bind_all(low, high);
    if (!s.step()) return std::nullopt;
    return read(s);
}

bool are_friends(store::Database& db, const std::string& a, const std::string& b) {
    const auto f = friendship_between(db, a, b);
    return f && f->status == "accepted";
}

bool has_blocked(store::Database& db, const std::string& blocker, const std::string& blocked) {
    auto s = db.prepare("SELECT 1 FROM user_blocks WHERE blocker_id = ? AND blocked_id = ?");
    s.bind_all(blocker, blocked);
    return s.step();
}

bool either_blocked(store::Database& db, const std::string& a, const std::string& b) {
    return has_blocked(db, a, b) || has_blocked(db, b, a);
}

std::string relationship_state(store::Database& db, const std::string& viewer,
                               const std::string& target) {
    if (has_blocked(db, viewer, target)) return "blocked";
    const auto f = friendship_between(db, viewer, target);
    if (!f) return "none";
    if (f->status == "accepted") return "friends";
    if (f->status == "pending") return f->requester_id == viewer ? "outgoing" : "incoming";
    // A rejected row looks like "none" to the addressee, so only the requester learns of the
    // refusal.
    return f->requester_id == viewer ? "rejected" : "none";
}

std::vector<std::string> friend_ids(store::Database& db, const std::string& user_id) {
    // ?1 is one numbered parameter used three times, so a single bind fills them all.
    auto s = db.prepare(
        "SELECT CASE WHEN requester_id = ?1 THEN addressee_id ELSE requester_id END "
        "FROM friendships WHERE status = 'accepted' AND (requester_id = ?1 OR addressee_id = ?1)");
    s.bind_all(user_id);
    std::vector<std::string> ids;
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

}  // namespace murmika::friends
