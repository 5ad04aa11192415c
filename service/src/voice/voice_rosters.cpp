/*
 * Keeps the roster as one vector, sorted by join order, with at most one entry per user. Admitting
 * appends an entry under a fresh order number, confirming writes the media server's session into
 * it, and departing, removing or expiring hands the erased entry back so the caller can act on it.
 * The copying calls insert or sort by the order they are given and push the counter past it, so a
 * later admission still belongs at the end.
 */
#include "voice/voice_rosters.hpp"

#include <algorithm>

namespace murmika::voice {

std::vector<RosterEntry>::iterator VoiceRosters::find_mutable(const std::string& user_id) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const RosterEntry& e) { return e.user_id == user_id; });
}

std::optional<RosterEntry> VoiceRosters::admit(RosterEntry entry) {
    std::optional<RosterEntry> replaced;
    if (auto it = find_mutable(entry.user_id); it != entries_.end()) {
        // Must run before the old entry is moved out. Without the carried session, a connected
        // user asking for a second grant would look unconfirmed and could expire.
        if (entry.session_id.empty() && it->room_id == entry.room_id)
            entry.session_id = it->session_id;
        replaced = std::move(*it);
        entries_.erase(it);
    }
    // A rejoin, even to the same room, moves the user to the end: with orders 0, 1, 2, the user
    // holding 0 comes back as 3.
    entry.order = next_order_++;
    entries_.push_back(std::move(entry));
    return replaced;
}

bool VoiceRosters::confirm(const std::string& room_id, const std::string& user_id,
                           const std::string& session_id) {
    const auto it = find_mutable(user_id);
    if (it == entries_.end() || it->room_id != room_id) return false;
    if (it->session_id == session_id) return false;
    it->session_id = session_id;
    return true;
}

std::optional<RosterEntry> VoiceRosters::depart(const std::string& room_id,
                                                const std::string& user_id,
                                                const std::string& session_id) {
    const auto it = find_mutable(user_id);
    // The empty check keeps an entry that is only admitted from matching a departure that names no
    // session.
    if (it == entries_.end() || it->room_id != room_id || it->session_id.empty() ||
        it->session_id != session_id) {
        return std::nullopt;
    }
    auto removed = std::move(*it);
    entries_.erase(it);
    return removed;
}

std::optional<RosterEntry> VoiceRosters::remove(const std::string& user_id) {
    const auto it = find_mutable(user_id);
    if (it == entries_.end()) return std::nullopt;
    auto removed = std::move(*it);
    entries_.erase(it);
    return removed;
}

std::vector<RosterEntry> VoiceRosters::expire_unconfirmed(
    std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration grace) {
    std::vector<RosterEntry> expired;
    std::erase_if(entries_, [&](RosterEntry& e) {
        // Age equal to the grace already expires: with 20 s, an entry stays at 19 s and goes at 20
        // s.
        if (!e.session_id.empty() || now - e.admitted_at < grace) return false;
        expired.push_back(std::move(e));
        return true;
    });
    return expired;
}

void VoiceRosters::set_can_publish(const std::string& user_id, bool can_publish,
                                   bool can_share_screen) {
    if (auto it = find_mutable(user_id); it != entries_.end()) {
        it->can_publish = can_publish;
        it->can_share_screen = can_share_screen;
    }
}

void VoiceRosters::put(RosterEntry entry) {
    if (auto it = find_mutable(entry.user_id); it != entries_.end()) entries_.erase(it);
    // Searched after the erase, which would invalidate the position. Among orders 1, 4, 7, an
    // entry with 5 lands before 7.
    const auto at =
        std::upper_bound(entries_.begin(), entries_.end(), entry.order,
                         [](std::uint64_t order, const RosterEntry& e) { return order < e.order; });
    next_order_ = std::max(next_order_, entry.order + 1);
    entries_.insert(at, std::move(entry));
}

void VoiceRosters::replace_all(std::vector<RosterEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const RosterEntry& a, const RosterEntry& b) { return a.order < b.order; });
    entries_ = std::move(entries);
    // The counter never goes down, and an empty list leaves it as it was.
    if (!entries_.empty()) next_order_ = std::max(next_order_, entries_.back().order + 1);
}

// The pointer goes into the vector, so any change to the roster may invalidate it.
const RosterEntry* VoiceRosters::find(const std::string& user_id) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const RosterEntry& e) { return e.user_id == user_id; });
    return it == entries_.end() ? nullptr : &*it;
}

std::vector<RosterEntry> VoiceRosters::in_room(const std::string& room_id) const {
    std::vector<RosterEntry> out;
    for (const auto& e : entries_)
        if (e.room_id == room_id) out.push_back(e);
    return out;
}

std::vector<RosterEntry> VoiceRosters::all() const {
    return entries_;
}

}  // namespace murmika::voice
