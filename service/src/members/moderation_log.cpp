/*
 * Appends moderation actions to a log and reads the log and the ban list back as JSON arrays. Each
 * log entry gets a number that rises within its server, and both listings sort by time and then by
 * such a number, so entries with equal timestamps keep a fixed order. Names are joined in from the
 * user table and are not stored with the entry.
 */
#include "members/moderation_log.hpp"

#include "store/ids.hpp"

namespace murmika::members {
namespace {

nlohmann::json nullable(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

void record_moderation(store::Database& db, const ModerationEntry& entry) {
    // The insert takes the server's highest number plus one, so two writers for the same server
    // must not read that maximum at the same time. The lock name contains the server id, which
    // gives each server its own scope.
    db.lock_scope("moderation_logs:" + entry.server_id);
    // The first entry of a server gets 0 + 1 = 1, and after 7 comes 8. The numbered placeholders
    // let ?2 serve both the row and the subquery with a single bound value.
    db.prepare(
          "INSERT INTO moderation_logs(id, server_id, action_type, actor_id, target_id, reason, "
          "created_at, created_seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, (SELECT "
          "COALESCE(MAX(created_seq), 0) + 1 FROM moderation_logs WHERE server_id = ?2))")
        .bind_all(store::new_id(), entry.server_id, entry.action_type, entry.actor_id,
                  entry.target_id, entry.reason, store::now_timestamp())
        .run();
}

nlohmann::json moderation_log_records(store::Database& db, const std::string& server_id,
                                      std::size_t limit) {
    // Names are read at listing time; a deleted account shows as an empty name.
    auto s = db.prepare(
        "SELECT l.id, l.action_type, COALESCE(a.display_name, ''), COALESCE(t.display_name, ''), "
        "l.reason, l.created_at FROM moderation_logs l "
        "LEFT JOIN users a ON a.id = l.actor_id LEFT JOIN users t ON t.id = l.target_id "
        "WHERE l.server_id = ? ORDER BY l.created_at DESC, l.created_seq DESC LIMIT ?");
    s.bind_all(server_id, static_cast<std::int64_t>(limit));
    // Starting from an explicit array makes an empty log come out as [] and not as null.
    auto out = nlohmann::json::array();
    while (s.step()) {
        out.push_back({{"id", s.text(0)},
                       {"actionType", s.text(1)},
                       {"actorDisplayName", s.text(2)},
                       {"targetDisplayName", s.text(3)},
                       {"reason", nullable(s.optional_text(4))},
                       {"createdAt", s.text(5)}});
    }
    return out;
}

// Lifted bans are listed as well, with isActive false and their liftedAt. The user table is joined
// twice, once for the banned user and once for the moderator, and a missing account on either side
// leaves empty names without dropping the ban.
nlohmann::json ban_records(store::Database& db, const std::string& server_id) {
    auto s = db.prepare(
        "SELECT b.id, b.user_id, COALESCE(u.username, ''), COALESCE(u.display_name, ''), "
        "b.reason, COALESCE(a.display_name, ''), b.created_at, b.is_active, b.lifted_at "
        "FROM server_bans b LEFT JOIN users u ON u.id = b.user_id "
        "LEFT JOIN users a ON a.id = b.actor_id WHERE b.server_id = ? "
        "ORDER BY b.created_at DESC, b.created_seq DESC");
    s.bind_all(server_id);
    auto out = nlohmann::json::array();
    while (s.step()) {
        out.push_back({{"id", s.text(0)},
                       {"userId", s.text(1)},
                       {"username", s.text(2)},
                       {"displayName", s.text(3)},
                       {"reason", nullable(s.optional_text(4))},
                       {"actorDisplayName", s.text(5)},
                       {"createdAt", s.text(6)},
                       {"isActive", s.boolean(7)},
                       {"liftedAt", nullable(s.optional_text(8))}});
    }
    return out;
}

}  // namespace murmika::members
