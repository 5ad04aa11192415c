#pragma once

// The service's side of voice rooms, a voice channel's or a call in a conversation: admits people
// to the room's media room with a signed grant, keeps the rosters everyone sees, and keeps them
// true to the media server.
//
// - A join grant admits; the roster shows the user once the media server reports the
//   participant (webhook or room listing). An admission never used expires.
// - One room per user: a join elsewhere ends the earlier room's session. The same user joining
//   the same room from a second client: the newest client wins (the media server ends the older
//   session of the same identity), and the roster keeps one entry.
// - Everyone in a room is re-checked on a short period: whoever lost the server, the channel or
//   Connect is removed from the room, and so is someone in a direct call once either person
//   blocks the other; a change of Speak or server mute is pushed to the media
//   server as the participant's publish permission.
// - After a restart the rosters are rebuilt from the media server's room listing, which also runs
//   now and then to repair missed webhooks.
// - The rosters live in a RosterStore: this node's memory, or Redis shared by the nodes of a
//   cluster, where any node may apply a webhook. Upkeep that must happen once (expiry, re-checks,
//   listings) runs on the node that leads (Leadership); in a cluster, a node whose media server
//   does not answer leaves it to the others instead of forgetting everyone. Ending the sessions
//   of clients gone from the hub runs on each node for its own hub connections.
// - The media server is asked often whether it answers. While it has not for a while, joins are
//   refused at once; a little later the people it can no longer confirm leave the rosters; its
//   first answer again rebuilds them from its listing (MediaHealth).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "servers/community_context.hpp"
#include "servers/server_access.hpp"
#include "voice/leadership.hpp"
#include "voice/media_health.hpp"
#include "voice/media_server.hpp"
#include "voice/room_control.hpp"
#include "voice/roster_store.hpp"
#include "voice/voice_admission.hpp"
#include "voice/voice_rosters.hpp"

namespace murmika::voice {

class VoiceRooms {
  public:
    static constexpr std::chrono::seconds kGrantLifetime{5 * 60};
    static constexpr std::chrono::seconds kUnconfirmedGrace{20};
    // A crashed client drops its hub connection at once, while the media server takes ~25 s to
    // give up on its session; a user whose hub connections stay gone this long leaves the room.
    // Short network drops that both sides reconnect from stay within it.
    static constexpr std::chrono::seconds kHubAbsenceGrace{6};

    // Without a media server every route refuses with "voice.media_server_unavailable".
    // `rooms` may be null (tests, no media server). Without a store the rosters are this node's
    // alone; without a leadership this node leads.
    VoiceRooms(servers::CommunityContext& community, std::optional<MediaServer> server,
               RoomControl* rooms, MediaHealthTimings timings = {},
               std::unique_ptr<RosterStore> store = nullptr, Leadership* leadership = nullptr);

    // The join grant for the caller, or an ApiError.
    nlohmann::json join(const std::string& channel_id, const std::string& user_id,
                        std::int64_t now_seconds);
    void leave(const std::string& channel_id, const std::string& user_id);
    // The same for a conversation's call; members only.
    nlohmann::json join_conversation(const std::string& conversation_id, const std::string& user_id,
                                     std::int64_t now_seconds);
    void leave_conversation(const std::string& conversation_id, const std::string& user_id);
    // Who is in the conversation's call, for its members (everyone else: not found).
    nlohmann::json conversation_participants(const std::string& conversation_id,
                                             const std::string& user_id);
    // Whether the user may call in the conversation, as a join would decide it.
    Admission conversation_admission(const std::string& conversation_id,
                                     const std::string& user_id);
    // Every voice channel of the server the caller may see, with who is in it.
    nlohmann::json server_state(const std::string& server_id, const std::string& user_id);

    // A webhook event already verified as the media server's.
    void on_media_event(const nlohmann::json& event);
    // The media server's full listing: adds who is there, drops who is not.
    void apply_listing(const std::vector<MediaRoom>& rooms,
                       const std::vector<std::pair<std::string, std::string>>& known_before);

    // The user's last hub connection closed, or one opened again.
    void user_offline(const std::string& user_id, std::chrono::steady_clock::time_point now);
    void user_online(const std::string& user_id);

    // Periodic upkeep: end sessions of clients gone from this node's hub; where this node leads,
    // expire unused admissions and re-check access and publish rights.
    void sweep(std::chrono::steady_clock::time_point now);
    // Where this node leads: asks the media server for its rooms and applies the answer.
    void reconcile();
    // Asks the media server whether it answers; `now` is when the question was asked.
    void check_media(std::chrono::steady_clock::time_point now);
    // Its answer (or the lack of one): forgets unconfirmed people after a long outage, rebuilds
    // the rosters when it answers again.
    void media_answered(bool answered, std::chrono::steady_clock::time_point now);
    const MediaHealthTimings& media_timings() const { return health_.timings(); }

    const std::optional<MediaServer>& media_server() const { return server_; }
    const VoiceRosters& rosters() const { return store_->view(); }

  private:
    struct Standing {
        Admission admission;
        std::string server_id;  // a channel's server
    };
    Standing standing_of(const RoomRef& room, const std::string& user_id);
    Standing channel_standing(const std::string& channel_id, const std::string& user_id);
    void require_media_server() const;
    // Runs `act` where this node leads the upkeep (Leadership).
    void lead(std::function<void(bool)> act);
    void end_absent_sessions(std::chrono::steady_clock::time_point now);
    void recheck_everyone(std::chrono::steady_clock::time_point now);
    // Asks the media server for its rooms and applies the answer.
    void read_listing();
    // Everyone the roster shows as connected leaves it: the media server cannot confirm them.
    void forget_unconfirmable();
    nlohmann::json join_room(const RoomRef& room, const std::string& user_id,
                             std::int64_t now_seconds);
    void leave_room(const RoomRef& room, const std::string& user_id);
    nlohmann::json present_in(const std::string& room_id, const std::string& except = {}) const;
    void announce(const RosterEntry& entry, const char* action);
    // Ends the replaced entry's session when it was in another room.
    void end_replaced(const RoomRef& room, const std::optional<RosterEntry>& replaced);
    // Announces the entry as gone, when the store still had it.
    void announce_gone(const std::optional<RosterEntry>& gone);
    void end_session(const RosterEntry& entry);
    // The media server reports a participant the roster holds in that room.
    void confirm(const RoomRef& room, const MediaParticipant& participant);
    // A participant the media server reports that the roster does not hold yet.
    void adopt(const RoomRef& room, const MediaParticipant& participant);
    RosterEntry entry_for(const RoomRef& room, const Standing& standing,
                          const std::string& user_id);

    servers::CommunityContext& c_;
    std::optional<MediaServer> server_;
    RoomControl* rooms_;
    std::unique_ptr<RosterStore> store_;
    SoleNode sole_node_;
    Leadership& leadership_;
    MediaHealth health_;
    std::map<std::string, std::chrono::steady_clock::time_point> offline_since_;
};

nlohmann::json participant_record(const RosterEntry& entry);

}  // namespace murmika::voice
