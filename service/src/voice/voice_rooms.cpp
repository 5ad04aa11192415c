/*
 * Runs the voice rooms: lets users in, follows what the media server reports and tells clients who
 * joined or left. A join puts an entry without a session in the store and hands out a token; the
 * media server's event then confirms the entry with a session id, which makes it visible and
 * announces it. Lost events are made up for by comparing the roster with a room listing. Changes
 * go through the store and are announced from its callbacks, while lookups read this node's copy,
 * which may lag behind.
 */
#include "voice/voice_rooms.hpp"

#include "conversations/conversation_access.hpp"
#include "friends/relationships.hpp"
#include "http/api_error.hpp"
#include "members/member_standing.hpp"
#include "messages/channel_audience.hpp"
#include "users/user_repository.hpp"
#include "voice/media_tokens.hpp"

namespace murmika::voice {

using http::ApiError;

namespace {

nlohmann::json nullable(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json();
}

// Accepts null, so the result of a roster lookup can be passed straight in. The scope is compared
// as well, because a channel and a conversation are told apart by it and not by their ids alone.
bool is_in(const RosterEntry* entry, const RoomRef& room) {
    return entry && entry->scope == room.scope && entry->room_id == room.id;
}

const char* refusal_text(const Admission& admission) {
    if (admission.refusal == "voice.conversation_not_found")
        return "The conversation could not be found.";
    if (admission.refusal == "voice.conversation_call_blocked")
        return "You cannot call this person.";
    if (admission.refusal == "voice.conversation_participant_unavailable")
        return "The other person is not available.";
    // The remaining codes belong to voice channels and are told apart by status alone, so a new
    // conversation refusal needs its own case above or it would speak of a channel.
    return admission.status == 404   ? "Voice channel not found."
           : admission.status == 400 ? "This channel is not a voice channel."
                                     : "You may not join this voice channel.";
}

}  // namespace

nlohmann::json participant_record(const RosterEntry& entry) {
    return {{"userId", entry.user_id},
            {"displayName", entry.display_name},
            {"avatarUrl", nullable(entry.avatar_url)}};
}

// Without a store the rosters live in memory, and without a leadership the node uses its own
// sole_node_. The leadership is held by reference, so one that is passed in must outlive this
// object.
VoiceRooms::VoiceRooms(servers::CommunityContext& community, std::optional<MediaServer> server,
                       RoomControl* rooms, MediaHealthTimings timings,
                       std::unique_ptr<RosterStore> store, Leadership* leadership)
    : c_(community),
      server_(std::move(server)),
      rooms_(rooms),
      store_(store ? std::move(store) : std::make_unique<MemoryRosterStore>()),
      leadership_(leadership ? *leadership : sole_node_),
      health_(timings) {}

void VoiceRooms::require_media_server() const {
    if (!server_) {
        throw ApiError(503, "voice.media_server_unavailable",
                       "Voice is not available: no media server is configured.");
    }
    // A grant for a server that does not answer would only leave the client waiting for its
    // connect to time out.
    if (!health_.available(std::chrono::steady_clock::now())) {
        throw ApiError(503, "voice.media_server_unavailable",
                       "Voice is not available: the media server does not answer.");
    }
}

void VoiceRooms::check_media(std::chrono::steady_clock::time_point now) {
    if (!rooms_) return;
    // The time captured is that of the question, so a failure that takes seconds to show is dated
    // from when the check began.
    rooms_->check_health([this, now](bool answered) { media_answered(answered, now); });
}

// Only the two changes named here lead to work; other answers just update the health state. Once
// the server answers again, the roster is compared with its listing, since events may have been
// lost in between.
void VoiceRooms::media_answered(bool answered, std::chrono::steady_clock::time_point now) {
    const auto change = answered ? health_.answered() : health_.failed(now);
    if (change == MediaHealth::Change::forget_rosters)
        lead([this](bool) { forget_unconfirmable(); });
    if (change == MediaHealth::Change::answering_again) reconcile();
}

void VoiceRooms::lead(std::function<void(bool)> act) {
    // Its listing would come from a media server that does not answer: in a cluster the node
    // stops asking for the lease, which passes to a node whose media server answers.
    if (&leadership_ != &sole_node_ && !health_.available(std::chrono::steady_clock::now())) return;
    leadership_.if_leading(std::move(act));
}

void VoiceRooms::forget_unconfirmable() {
    for (const auto& entry : store_->view().all()) {
        if (entry.session_id.empty()) continue;  // admitted only: expires by itself
        // Not removed through the room API: nobody answers it, and a client that reconnects to
        // the returning server must keep its session.
        offline_since_.erase(entry.user_id);
        // The session id goes along so that just this session is removed: if the user has a newer
        // one by the time the store decides, that one stays.
        store_->depart(entry.room_id, entry.user_id, entry.session_id,
                       [this](auto gone) { announce_gone(gone); });
    }
}

void VoiceRooms::announce_gone(const std::optional<RosterEntry>& gone) {
    if (gone) announce(*gone, "left");
}

// Ends the old session only when the user moved. Going from room A to room B announces that they
// left A and removes them from its media room; joining A again replaces the entry and ends
// nothing.
void VoiceRooms::end_replaced(const RoomRef& room, const std::optional<RosterEntry>& replaced) {
    if (replaced && !is_in(&*replaced, room)) end_session(*replaced);
}

VoiceRooms::Standing VoiceRooms::standing_of(const RoomRef& room, const std::string& user_id) {
    if (room.scope == RoomScope::channel) return channel_standing(room.id, user_id);
    // A conversation belongs to no server, so the server id stays empty.
    return {conversation_admission(room.id, user_id), {}};
}

VoiceRooms::Standing VoiceRooms::channel_standing(const std::string& channel_id,
                                                  const std::string& user_id) {
    Standing out;
    // Set before the lookups so that a missing channel, a missing server and a caller who is no
    // member all give the same answer as a channel they may not view.
    out.admission = {"voice.channel_not_found", 404};
    const auto channel = servers::find_channel(c_.db, channel_id);
    if (!channel) return out;
    const auto server = servers::find_server(c_.db, channel->server_id);
    if (!server) return out;
    const auto member = servers::load_member(c_.db, *server, user_id);
    if (!member) return out;
    MemberVoiceStanding standing;
    standing.channel_permissions = servers::channel_permissions(c_.db, *member, *channel);
    standing.is_voice_channel = channel->type == "voice";
    // Server mute and timeouts as moderation defines them.
    standing.server_muted = members::is_server_muted(c_.db, server->id, user_id);
    standing.timed_out = members::is_timed_out(c_.db, server->id, user_id);
    out.admission = decide_admission(standing);
    out.server_id = server->id;
    return out;
}

Admission VoiceRooms::conversation_admission(const std::string& conversation_id,
                                             const std::string& user_id) {
    ConversationCallStanding standing;
    const auto row = conversations::find_conversation(c_.db, conversation_id);
    standing.is_member =
        row && conversations::is_conversation_member(c_.db, conversation_id, user_id);
    // Membership implies that the row was found, so it can be dereferenced here. For a group
    // is_direct stays false, and the checks on the other person do not apply.
    if (standing.is_member && !row->is_group()) {
        standing.is_direct = true;
        std::optional<std::string> other;
        for (const auto& id : conversations::member_ids(c_.db, conversation_id))
            if (id != user_id) other = id;
        // When the caller is the only member left there is no other id: the person counts as
        // absent and not blocked, and the call is refused as unavailable.
        standing.other_person_present = other && users::UserRepository(c_.db).find(*other);
        standing.blocked = other && friends::either_blocked(c_.db, user_id, *other);
    }
    return decide_conversation_admission(standing);
}

// Builds an entry with an empty session id, which marks it as admitted only. It throws when the
// user no longer exists: a join passes that on to its caller, while adopt catches it and adds no
// entry.
RosterEntry VoiceRooms::entry_for(const RoomRef& room, const Standing& standing,
                                  const std::string& user_id) {
    const auto user = users::UserRepository(c_.db).find(user_id);
    if (!user) throw ApiError::not_found("voice.user_unavailable", "The user is not available.");
    RosterEntry entry;
    entry.user_id = user_id;
    entry.display_name = user->display_name.empty() ? user->username : user->display_name;
    entry.avatar_url = user->avatar_url;
    entry.scope = room.scope;
    entry.room_id = room.id;
    entry.server_id = standing.server_id;
    entry.can_publish = standing.admission.can_publish;
    entry.can_share_screen = standing.admission.can_share_screen;
    entry.admitted_at = std::chrono::steady_clock::now();
    return entry;
}

nlohmann::json VoiceRooms::join(const std::string& channel_id, const std::string& user_id,
                                std::int64_t now_seconds) {
    return join_room({RoomScope::channel, channel_id}, user_id, now_seconds);
}

void VoiceRooms::leave(const std::string& channel_id, const std::string& user_id) {
    leave_room({RoomScope::channel, channel_id}, user_id);
}

nlohmann::json VoiceRooms::join_conversation(const std::string& conversation_id,
                                             const std::string& user_id, std::int64_t now_seconds) {
    return join_room({RoomScope::conversation, conversation_id}, user_id, now_seconds);
}

void VoiceRooms::leave_conversation(const std::string& conversation_id,
                                    const std::string& user_id) {
    leave_room({RoomScope::conversation, conversation_id}, user_id);
}

nlohmann::json VoiceRooms::conversation_participants(const std::string& conversation_id,
                                                     const std::string& user_id) {
    conversations::require_conversation(c_.db, conversation_id, user_id);
    return present_in(conversation_id);
}

nlohmann::json VoiceRooms::present_in(const std::string& room_id, const std::string& except) const {
    nlohmann::json participants = nlohmann::json::array();
    for (const auto& other : store_->view().in_room(room_id)) {
        // Entries without a session are left out: those users hold a token but have not been seen
        // in the media room yet.
        if (other.user_id != except && !other.session_id.empty())
            participants.push_back(participant_record(other));
    }
    return participants;
}

// Checks come before any change, so a refused join leaves the roster and the user's present
// session as they were. The answer does not wait for the store: the participant list leaves the
// caller out, so it makes no difference whether their own entry has reached this copy.
nlohmann::json VoiceRooms::join_room(const RoomRef& room, const std::string& user_id,
                                     std::int64_t now_seconds) {
    require_media_server();
    const auto standing = standing_of(room, user_id);
    const auto& admission = standing.admission;
    if (!admission.admitted())
        throw ApiError(admission.status, admission.refusal, refusal_text(admission));
    auto entry = entry_for(room, standing, user_id);
    // A leftover absence mark would make a later sweep end the session that is starting now.
    offline_since_.erase(user_id);
    // The same room again (a reload, a second client) keeps the confirmed session meanwhile.
    store_->admit(entry, [this, room](auto replaced) { end_replaced(room, replaced); });

    TokenRequest token;
    // The media server reports this identity back in its events and listings, where it is used as
    // the user id to find the roster entry.
    token.identity = user_id;
    token.name = entry.display_name;
    token.lifetime = kGrantLifetime;
    token.grant.room = room_name(room.scope, room.id);
    token.grant.room_join = true;
    token.grant.can_publish = admission.can_publish;
    token.grant.can_subscribe = true;
    token.grant.can_publish_data = true;
    token.grant.can_publish_sources = publish_sources(admission.can_share_screen);

    // The server is known to be set here, because require_media_server throws otherwise.
    return {{"token", issue_media_token(*server_, token, now_seconds)},
            {"url", server_->url},
            {"participants", present_in(room.id, user_id)},
            {"canPublishMicrophone", admission.can_publish},
            {"canShareScreen", admission.can_share_screen}};
}

void VoiceRooms::leave_room(const RoomRef& room, const std::string& user_id) {
    // Decided by the store, not this node's copy: a join through another node a moment ago may
    // not have reached the copy yet.
    store_->leave(room.id, user_id, [this](auto removed) {
        if (removed) end_session(*removed);
    });
}

// Somebody who was admitted only was never announced as joined, so no "left" is sent for them. The
// removal is still requested, since their client may be connecting with its token at this moment.
void VoiceRooms::end_session(const RosterEntry& entry) {
    if (!entry.session_id.empty()) announce(entry, "left");
    if (rooms_) rooms_->remove_participant(room_name(entry.scope, entry.room_id), entry.user_id);
}

// The audience depends on what still exists: a conversation's members, a channel's viewers, or the
// whole server once the channel is deleted. If the server is gone too, nothing is sent.
void VoiceRooms::announce(const RosterEntry& entry, const char* action) {
    auto payload = participant_record(entry);
    payload["action"] = action;
    if (entry.scope == RoomScope::conversation) {
        // Every member sees who is in their conversation's call, viewing it or not.
        payload["conversationId"] = entry.room_id;
        c_.events.to_users(conversations::member_ids(c_.db, entry.room_id),
                           "ConversationVoiceStateChanged", payload);
        return;
    }
    payload["channelId"] = entry.room_id;
    if (const auto channel = servers::find_channel(c_.db, entry.room_id)) {
        messages::publish_to_viewers(c_, *channel, "VoiceStateChanged", payload);
    } else if (servers::find_server(c_.db, entry.server_id)) {
        // The channel is gone; its server's members still show it until they reload.
        c_.events.to_server(entry.server_id, "VoiceStateChanged", payload);
    }
}

nlohmann::json VoiceRooms::server_state(const std::string& server_id, const std::string& user_id) {
    const auto access = servers::require_member(c_.db, server_id, user_id);
    nlohmann::json out = nlohmann::json::array();
    auto s = c_.db.prepare(
        "SELECT id, server_id, category_id, name, type, topic, position FROM channels "
        "WHERE server_id = ? AND type = 'voice' ORDER BY position, id");
    s.bind_all(server_id);
    while (s.step()) {
        // The fields are filled by column position, so the SELECT above and this list must keep
        // the same order.
        servers::ChannelRow channel{s.text(0), s.text(1),          s.optional_text(2), s.text(3),
                                    s.text(4), s.optional_text(5), s.integer(6)};
        if (!servers::channel_permissions(c_.db, access, channel)
                 .has(permissions::Permission::ViewChannel)) {
            continue;
        }
        // A visible channel with nobody in it is still listed, with an empty participant array.
        out.push_back({{"channelId", channel.id}, {"participants", present_in(channel.id)}});
    }
    return out;
}

// Takes in a session that the roster does not have in this room, for example one that began while
// events were lost. Access is decided afresh, because the token only shows what was allowed when
// it was issued.
void VoiceRooms::adopt(const RoomRef& room, const MediaParticipant& participant) {
    const auto standing = standing_of(room, participant.identity);
    if (!standing.admission.admitted()) {
        // A token handed out before access was lost: the session ends.
        if (rooms_)
            rooms_->remove_participant(room_name(room.scope, room.id), participant.identity);
        return;
    }
    RosterEntry entry;
    try {
        entry = entry_for(room, standing, participant.identity);
    } catch (const ApiError&) {
        return;
    }
    // With the session id already set, the entry is visible as soon as it is admitted. No confirm
    // follows, so "joined" is announced here, after "left" for a room the user came from.
    entry.session_id = participant.session_id;
    store_->admit(entry, [this, room, entry](auto replaced) {
        end_replaced(room, replaced);
        announce(entry, "joined");
    });
}

void VoiceRooms::on_media_event(const nlohmann::json& event) {
    // Reads a missing key, a value of another type or a non-object as an empty string, so
    // malformed events fall through the checks below instead of throwing.
    const auto text = [](const nlohmann::json& object, const char* key) -> std::string {
        if (!object.is_object()) return {};
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto kind = text(event, "event");
    const auto room = event.contains("room") ? event.at("room") : nlohmann::json();
    const auto ref = room_of_name(text(room, "name"));
    // Rooms whose names do not parse as a channel or conversation are ignored.
    if (!ref) return;
    const auto person = event.contains("participant") ? event.at("participant") : nlohmann::json();
    const MediaParticipant participant{text(person, "identity"), text(person, "sid"),
                                       text(person, "name")};

    if (kind == "participant_joined") {
        if (participant.identity.empty() || participant.session_id.empty()) return;
        // Normally the join has left an entry to confirm. If there is none, or it names another
        // room, the event is handled as an unknown session.
        if (!is_in(store_->view().find(participant.identity), *ref))
            return adopt(*ref, participant);
        confirm(*ref, participant);
    } else if (kind == "participant_left" || kind == "participant_connection_aborted") {
        // Matching on the session id makes late events harmless: if a reload replaced S1 with S2,
        // the report that S1 left finds S2 in the roster and removes nothing.
        store_->depart(ref->id, participant.identity, participant.session_id,
                       [this](auto gone) { announce_gone(gone); });
    } else if (kind == "room_finished") {
        for (const auto& entry : store_->view().in_room(ref->id)) {
            if (entry.session_id.empty()) continue;  // admitted, about to connect
            store_->depart(entry.room_id, entry.user_id, entry.session_id,
                           [this](auto gone) { announce_gone(gone); });
        }
    }
}

// Brings the roster in line with a listing in two passes: sessions the server has are confirmed or
// adopted, then sessions it no longer has are removed. Both sides can change while the listing is
// on its way, so each step compares with the current entry before acting.
void VoiceRooms::apply_listing(
    const std::vector<MediaRoom>& rooms,
    const std::vector<std::pair<std::string, std::string>>& known_before) {
    std::vector<std::pair<std::string, std::string>> present;  // user, session
    for (const auto& room : rooms) {
        const auto ref = room_of_name(room.name);
        if (!ref) continue;
        for (const auto& p : room.participants) {
            if (p.identity.empty() || p.session_id.empty()) continue;
            // Recorded before the checks below, so a session that is skipped there still counts as
            // present in the second pass.
            present.emplace_back(p.identity, p.session_id);
            const auto* current = store_->view().find(p.identity);
            const bool here = is_in(current, *ref);
            // Already known with this very session, so there is nothing to do. The order of these
            // cases matters: adopt is reached only when the user has no entry, or has a live
            // session in a different room.
            if (here && current->session_id == p.session_id) continue;
            if (here && current->session_id.empty()) {
                confirm(*ref, p);
                continue;
            }
            if (here) continue;                                    // a newer session
            if (current && current->session_id.empty()) continue;  // admitted elsewhere just now
            adopt(*ref, p);
        }
    }
    // Sessions the roster knew when the listing was asked for and the media server no longer has.
    for (const auto& [user_id, session_id] : known_before) {
        // User and session must both match. With S1 known before and only S2 listed, S1 counts as
        // gone even though the user is still there.
        if (std::find(present.begin(), present.end(), std::pair(user_id, session_id)) !=
            present.end()) {
            continue;
        }
        const auto* current = store_->view().find(user_id);
        // The user may have left or reconnected since the listing was requested; only the session
        // that was known then may be removed.
        if (!current || current->session_id != session_id) continue;
        store_->depart(current->room_id, user_id, session_id,
                       [this](auto gone) { announce_gone(gone); });
    }
}

void VoiceRooms::confirm(const RoomRef& room, const MediaParticipant& participant) {
    // The callback gets an entry only when this made the user visible, so a second client taking
    // over the session is not announced as another join.
    store_->confirm(room.id, participant.identity, participant.session_id, [this](auto visible) {
        if (visible) announce(*visible, "joined");
    });
}

void VoiceRooms::reconcile() {
    lead([this](bool) { read_listing(); });
}

void VoiceRooms::read_listing() {
    if (!rooms_) return;
    // Noted before the request goes out: somebody who joins while it is under way is not in this
    // list, so their absence from the listing cannot remove them.
    std::vector<std::pair<std::string, std::string>> known;
    for (const auto& entry : store_->view().all()) {
        if (!entry.session_id.empty()) known.emplace_back(entry.user_id, entry.session_id);
    }
    rooms_->list_rooms([this, known = std::move(known)](auto rooms) {
        // A failed listing changes nothing. Treating it as an empty one would remove everybody.
        if (rooms) apply_listing(*rooms, known);
    });
}

void VoiceRooms::user_offline(const std::string& user_id,
                              std::chrono::steady_clock::time_point now) {
    // Only users in the roster get a mark, so the map does not grow with everyone who disconnects.
    // Going offline again restarts the grace period.
    if (store_->view().find(user_id)) offline_since_[user_id] = now;
}

void VoiceRooms::user_online(const std::string& user_id) {
    offline_since_.erase(user_id);
}

// Absence marks belong to this node's own hub connections, so they are handled here whether or not
// it leads. Rechecking access covers the whole roster and is left to the leader; a node that has
// just taken over also reads the listing.
void VoiceRooms::sweep(std::chrono::steady_clock::time_point now) {
    end_absent_sessions(now);
    lead([this, now](bool taken_over) {
        recheck_everyone(now);
        if (taken_over) read_listing();
    });
}

void VoiceRooms::end_absent_sessions(std::chrono::steady_clock::time_point now) {
    for (auto it = offline_since_.begin(); it != offline_since_.end();) {
        if (now - it->second < kHubAbsenceGrace) {
            ++it;
            continue;
        }
        if (const auto* entry = store_->view().find(it->first)) {
            // With the memory store this callback runs before leave returns, while the loop is
            // still going. It must not change offline_since_, or the iterator could become
            // invalid.
            store_->leave(entry->room_id, entry->user_id, [this](auto gone) {
                if (gone) end_session(*gone);
            });
        }
        // The mark goes even when the user had no entry any more, and erase returns the next
        // element, so the loop does not advance separately.
        it = offline_since_.erase(it);
    }
}

void VoiceRooms::recheck_everyone(std::chrono::steady_clock::time_point now) {
    // The expired entries never had a session and were never announced, so nobody needs to be
    // told.
    store_->expire_unconfirmed(now, kUnconfirmedGrace, [](auto) {});
    for (const auto& entry : store_->view().all()) {
        const auto standing = standing_of({entry.scope, entry.room_id}, entry.user_id);
        if (!standing.admission.admitted()) {
            store_->leave(entry.room_id, entry.user_id, [this](auto gone) {
                if (gone) end_session(*gone);
            });
            continue;
        }
        // Pushed once the session exists; until then the grant's own rights hold.
        const auto& admission = standing.admission;
        // A server mute turns can_publish from true to false and takes screen sharing with it, so
        // both rights are sent together. Storing the new values makes the next sweep find no
        // difference and send nothing again.
        if (!entry.session_id.empty() && (admission.can_publish != entry.can_publish ||
                                          admission.can_share_screen != entry.can_share_screen)) {
            store_->set_can_publish(entry.user_id, admission.can_publish,
                                    admission.can_share_screen);
            if (rooms_) {
                rooms_->set_can_publish(room_name(entry.scope, entry.room_id), entry.user_id,
                                        admission.can_publish, admission.can_share_screen);
            }
        }
    }
}

}  // namespace murmika::voice
