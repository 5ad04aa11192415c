#pragma once

// Who is in which voice room, as the service tells everyone. A room is a voice channel's or a
// conversation call's; one entry per user: a user is in at most one room at a time, whatever its
// kind. An entry starts "admitted" when the service hands out a join grant and
// becomes "present" when the media server reports the participant; an admission the media server
// never confirms expires, so a client that never connects leaves no ghost. A departure counts only
// for the session it names, so an older session of the same user leaving after a newer one
// joined does not remove the newer one.
//
// Plain data, no I/O: the voice rooms service decides what to publish from the answers.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "voice/room_names.hpp"

namespace murmika::voice {

struct RosterEntry {
    std::string user_id;
    std::string display_name;
    std::optional<std::string> avatar_url;
    RoomScope scope = RoomScope::channel;
    std::string room_id;       // the voice channel or the conversation
    std::string server_id;     // the channel's server; empty for a conversation
    std::string session_id;    // the media server's participant id; empty while only admitted
    bool can_publish = false;  // what the media server was last told
    bool can_share_screen = false;
    std::chrono::steady_clock::time_point admitted_at{};
    std::uint64_t order = 0;  // join order within the whole roster, for stable listing
};

class VoiceRosters {
  public:
    // The user enters the entry's room; any earlier entry of the user (another room or the same
    // one) is replaced. Returns the replaced entry. A join grant (no session yet) for the room the
    // user is already in keeps the confirmed session until the new client's participant replaces
    // it, so the roster does not flicker on a reload or a second client.
    std::optional<RosterEntry> admit(RosterEntry entry);

    // The media server reports the participant in a room. Returns true when the entry
    // was only admitted or had another session (a newer client of the same user took over).
    // Unknown users: nothing changes; the caller decides whether to admit them.
    bool confirm(const std::string& room_id, const std::string& user_id,
                 const std::string& session_id);

    // The media server reports a session gone. Removes the entry only when it is that session in
    // that room; returns the removed entry.
    std::optional<RosterEntry> depart(const std::string& room_id, const std::string& user_id,
                                      const std::string& session_id);

    // The user leaves whatever room they are in.
    std::optional<RosterEntry> remove(const std::string& user_id);

    // Admissions not confirmed within `grace` of their start, removed.
    std::vector<RosterEntry> expire_unconfirmed(std::chrono::steady_clock::time_point now,
                                                std::chrono::steady_clock::duration grace);

    void set_can_publish(const std::string& user_id, bool can_publish, bool can_share_screen);

    // A copy kept in step with a shared store: the entry as the store holds it (its join order
    // included) replaces the user's entry; `replace_all` takes the store's whole state.
    void put(RosterEntry entry);
    void replace_all(std::vector<RosterEntry> entries);

    const RosterEntry* find(const std::string& user_id) const;
    std::vector<RosterEntry> in_room(const std::string& room_id) const;
    std::vector<RosterEntry> all() const;  // in join order
    bool empty() const { return entries_.empty(); }

  private:
    std::vector<RosterEntry>::iterator find_mutable(const std::string& user_id);

    std::vector<RosterEntry> entries_;
    std::uint64_t next_order_ = 0;
};

}  // namespace murmika::voice
