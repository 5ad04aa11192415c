/*
 * Answers whether a user is banned, timed out or muted in a server, and throws a 403 where that
 * state forbids writing or joining voice. Apart from the ban check, all functions read the
 * membership row through one helper on each call, so a change takes effect at the next question.
 */
#include "members/member_standing.hpp"

#include "http/api_error.hpp"
#include "store/ids.hpp"

namespace murmika::members {
namespace {

// The defaults describe a user without a membership row: not found and under no restriction.
struct Standing {
    bool found = false;
    bool is_muted = false;
    bool is_text_muted = false;
    bool timed_out = false;
};

Standing standing_of(store::Database& db, const std::string& server_id,
                     const std::string& user_id) {
    auto s = db.prepare(
        "SELECT is_muted, is_text_muted, timed_out_until FROM server_members "
        "WHERE server_id = ? AND user_id = ?");
    s.bind_all(server_id, user_id);
    if (!s.step()) return {};
    // No stored end means no timeout. The comparison is strict, so a timeout is over at the very
    // moment it names, and an expired one stops counting without being cleared.
    const auto until = s.optional_text(2);
    // Both sides are written by iso_timestamp, so text order is time order.
    return {true, s.boolean(0), s.boolean(1), until && *until > store::now_timestamp()};
}

}  // namespace

// Lifted bans stay in the table with is_active = 0, so the flag must be part of the condition.
bool is_banned(store::Database& db, const std::string& server_id, const std::string& user_id) {
    auto ban = db.prepare(
        "SELECT 1 FROM server_bans WHERE server_id = ? AND user_id = ? AND is_active = 1");
    ban.bind_all(server_id, user_id);
    return ban.step();
}

bool is_timed_out(store::Database& db, const std::string& server_id, const std::string& user_id) {
    return standing_of(db, server_id, user_id).timed_out;
}

bool is_server_muted(store::Database& db, const std::string& server_id,
                     const std::string& user_id) {
    return standing_of(db, server_id, user_id).is_muted;
}

void require_may_write(store::Database& db, const std::string& server_id,
                       const std::string& user_id) {
    const auto standing = standing_of(db, server_id, user_id);
    // A non-member has no restrictions set and would pass the next check, so absence is refused
    // first and with its own code.
    if (!standing.found) {
        throw http::ApiError::forbidden("messages.operation_forbidden",
                                        "You do not have permission to do this.");
    }
    if (standing.is_text_muted || standing.timed_out) {
        throw http::ApiError::forbidden("messages.send_blocked",
                                        "You cannot send messages here right now.");
    }
}

void require_may_join_voice(store::Database& db, const std::string& server_id,
                            const std::string& user_id) {
    // Only the timeout counts here: neither kind of mute blocks joining, and a user without a
    // membership row is not refused by this check.
    if (standing_of(db, server_id, user_id).timed_out) {
        throw http::ApiError::forbidden("voice.join_blocked_by_timeout",
                                        "You cannot join voice while timed out.");
    }
}

}  // namespace murmika::members
