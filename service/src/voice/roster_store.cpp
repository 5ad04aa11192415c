/*
 * Keeps the rosters of a single node in memory and answers each change by calling its callback
 * before the method returns. Callers therefore see the changed view as soon as the call is back,
 * and their callbacks run inside it.
 */
#include "voice/roster_store.hpp"

namespace murmika::voice {

void MemoryRosterStore::admit(RosterEntry entry, EntryDone done) {
    done(rosters_.admit(std::move(entry)));
}

void MemoryRosterStore::confirm(const std::string& room_id, const std::string& user_id,
                                const std::string& session_id, EntryDone done) {
    // Visibility has to be read before confirming, because confirming fills in the session id. A
    // first session is answered with the entry, a second one replacing it with nothing.
    const auto* before = rosters_.find(user_id);
    const bool was_visible = before && !before->session_id.empty();
    if (!rosters_.confirm(room_id, user_id, session_id) || was_visible) return done(std::nullopt);
    done(*rosters_.find(user_id));
}

void MemoryRosterStore::depart(const std::string& room_id, const std::string& user_id,
                               const std::string& session_id, EntryDone done) {
    done(rosters_.depart(room_id, user_id, session_id));
}

void MemoryRosterStore::leave(const std::string& room_id, const std::string& user_id,
                              EntryDone done) {
    const auto* entry = rosters_.find(user_id);
    // A user who has meanwhile moved to another room keeps that entry: leaving room A must not
    // take them out of room B.
    if (!entry || entry->room_id != room_id) return done(std::nullopt);
    done(rosters_.remove(user_id));
}

void MemoryRosterStore::expire_unconfirmed(std::chrono::steady_clock::time_point now,
                                           std::chrono::steady_clock::duration grace,
                                           EntriesDone done) {
    done(rosters_.expire_unconfirmed(now, grace));
}

void MemoryRosterStore::set_can_publish(const std::string& user_id, bool can_publish,
                                        bool can_share_screen) {
    rosters_.set_can_publish(user_id, can_publish, can_share_screen);
}

}  // namespace murmika::voice
