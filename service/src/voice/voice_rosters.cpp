/*
 * Keeps voice presence in one flat vector with at most one entry per user. An entry comes in
 * through admit, gets its media session id through confirm, and goes out through depart, remove or
 * expire_unconfirmed, which hand the removed entries back by value. Lookups are linear scans by
 * user id. Nothing here locks, so calls must not overlap across threads.
 */
#include "voice/voice_rosters.hpp"

#include <algorithm>

namespace murmika::voice {

// The iterator dies with the next push or erase on entries_, so callers finish with it before
// changing the vector.
std::vector<RosterEntry>::iterator VoiceRosters::find_mutable(const std::string& userId) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const RosterEntry& e) { return e.userId == userId; });
}

std::optional<RosterEntry> VoiceRosters::admit(RosterEntry entry) {
    std::optional<RosterEntry> replaced;
    if (auto it = find_mutable(entry.userId); it != entries_.end()) {
        replaced = std::move(*it);
        entries_.erase(it);
    }
    // A rejoin takes a new number and goes to the back, so vector order and order numbers agree: a
    // user admitted as 0 who rejoins after one other user gets 2.
    entry.order = next_order_++;
    entries_.push_back(std::move(entry));
    return replaced;
}

bool VoiceRosters::confirm(const std::string& roomId, const std::string& userId,
                           const std::string& sessionId) {
    const auto it = find_mutable(userId);
    // A late report about a room the user has since left for another must not touch the newer
    // entry.
    if (it == entries_.end() || it->roomId != roomId) return false;
    // A repeated report of a known session is no change, so the webhook and the listing can both
    // deliver it.
    if (it->sessionId == sessionId) return false;
    it->sessionId = sessionId;
    return true;
}

std::optional<RosterEntry> VoiceRosters::depart(const std::string& roomId,
                                                const std::string& userId,
                                                const std::string& sessionId) {
    const auto it = find_mutable(userId);
    // An entry that is only admitted has an empty session id; without the empty check, an event
    // lacking an id would match and remove it. If the roster holds session "B", a departure of "A"
    // changes nothing.
    if (it == entries_.end() || it->roomId != roomId || it->sessionId.empty() ||
        it->sessionId != sessionId) {
        return std::nullopt;
    }
    auto removed = std::move(*it);
    entries_.erase(it);
    return removed;
}

std::optional<RosterEntry> VoiceRosters::remove(const std::string& userId) {
    const auto it = find_mutable(userId);
    if (it == entries_.end()) return std::nullopt;
    auto removed = std::move(*it);
    entries_.erase(it);
    return removed;
}

std::vector<RosterEntry> VoiceRosters::expire_unconfirmed(
    std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration grace) {
    std::vector<RosterEntry> expired;
    std::erase_if(entries_, [&](RosterEntry& e) {
        // The limit is inclusive: with a grace of 20 s, an entry goes at exactly 20 s. A confirmed
        // entry stays however old it is.
        if (!e.sessionId.empty() || now - e.admittedAt < grace) return false;
        // The entry is moved from here, so the predicate must go on to return true and have it
        // erased.
        expired.push_back(std::move(e));
        return true;
    });
    return expired;
}

void VoiceRosters::set_can_publish(const std::string& userId, bool canPublish,
                                   bool canShareScreen) {
    if (auto it = find_mutable(userId); it != entries_.end()) {
        it->canPublish = canPublish;
        it->canShareScreen = canShareScreen;
    }
}

const RosterEntry* VoiceRosters::find(const std::string& userId) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const RosterEntry& e) { return e.userId == userId; });
    // Points into entries_, so it is valid only until the next admission or removal.
    return it == entries_.end() ? nullptr : &*it;
}

std::vector<RosterEntry> VoiceRosters::in_room(const std::string& roomId) const {
    std::vector<RosterEntry> out;
    for (const auto& e : entries_)
        if (e.roomId == roomId) out.push_back(e);
    return out;
}

std::vector<RosterEntry> VoiceRosters::all() const {
    return entries_;
}

}  // namespace murmika::voice
