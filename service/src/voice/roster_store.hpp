#pragma once

// Where the voice rosters are kept. One node keeps them in its memory; nodes of a cluster keep
// them in Redis, where each change is decided atomically and reaches every node's copy. Either
// way a change's answer comes through a callback, so the node that made the change (and only
// that one) announces it; reads come from this node's copy, current up to the changes still on
// their way.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "voice/voice_rosters.hpp"

namespace murmika::voice {

class RosterStore {
  public:
    using EntryDone = std::function<void(std::optional<RosterEntry>)>;
    using EntriesDone = std::function<void(std::vector<RosterEntry>)>;

    virtual ~RosterStore() = default;

    // This node's copy of every roster.
    virtual const VoiceRosters& view() const = 0;

    // The user enters the entry's room; `done` gets the entry it replaced, if any.
    virtual void admit(RosterEntry entry, EntryDone done) = 0;
    // The media server reports the session in the room. `done` gets the entry when this made it
    // visible (it was only admitted); nothing when it already was (a newer client's session
    // replaces the older one quietly) or when the user is not in that room.
    virtual void confirm(const std::string& room_id, const std::string& user_id,
                         const std::string& session_id, EntryDone done) = 0;
    // That session in that room is gone: `done` gets the removed entry, if it was still there.
    virtual void depart(const std::string& room_id, const std::string& user_id,
                        const std::string& session_id, EntryDone done) = 0;
    // The user leaves the room, whichever session they have there.
    virtual void leave(const std::string& room_id, const std::string& user_id, EntryDone done) = 0;
    // Admissions not confirmed within `grace` of their start are removed and handed to `done`.
    virtual void expire_unconfirmed(std::chrono::steady_clock::time_point now,
                                    std::chrono::steady_clock::duration grace,
                                    EntriesDone done) = 0;
    // What the media server was last told about the user's publishing.
    virtual void set_can_publish(const std::string& user_id, bool can_publish,
                                 bool can_share_screen) = 0;
};

// A single node's rosters: its memory, every answer at once.
class MemoryRosterStore final : public RosterStore {
  public:
    const VoiceRosters& view() const override { return rosters_; }
    void admit(RosterEntry entry, EntryDone done) override;
    void confirm(const std::string& room_id, const std::string& user_id,
                 const std::string& session_id, EntryDone done) override;
    void depart(const std::string& room_id, const std::string& user_id,
                const std::string& session_id, EntryDone done) override;
    void leave(const std::string& room_id, const std::string& user_id, EntryDone done) override;
    void expire_unconfirmed(std::chrono::steady_clock::time_point now,
                            std::chrono::steady_clock::duration grace, EntriesDone done) override;
    void set_can_publish(const std::string& user_id, bool can_publish,
                         bool can_share_screen) override;

  private:
    VoiceRosters rosters_;
};

}  // namespace murmika::voice
