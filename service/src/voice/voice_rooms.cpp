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

bool is_in(const RosterEntry* entry, const RoomRef& room) {
    return entry && entry->scope == room.scope && entry->roomId == room.id;
}

const char* refusal_text(const Admission& admission) {
    if (admission.refusal == "voice.conversation_not_found")
        return "The conversation could not be found.";
    if (admission.refusal == "voice.conversation_call_blocked")
        return "You cannot call this person.";
    if (admission.refusal == "voice.conversation_participant_unavailable")
        return "The other person is not available.";
    return admission.status == 404   ? "Voice channel not found."
           : admission.status == 400 ? "This channel is not a voice channel."
                                     : "You may not join this voice channel.";
}

}  // namespace

nlohmann::json participant_record(const RosterEntry& entry) {
    return {{"userId", entry.userId},
            {"displayName", entry.displayName},
            {"avatarUrl", nullable(entry.avatarUrl)}};
}

VoiceRooms::VoiceRooms(servers::CommunityContext& community, std::optional<MediaServer> server,
                       RoomControl* rooms, MediaHealthTimings timings)
    : c_(community), server_(std::move(server)), rooms_(rooms), health_(timings) {}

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
    rooms_->check_health([this, now](bool answered) { media_answered(answered, now); });
}

void VoiceRooms::media_answered(bool answered, std::chrono::steady_clock::time_point now) {
    const auto change = answered ? health_.answered() : health_.failed(now);
    if (change == MediaHealth::Change::forget_rosters) forget_unconfirmable();
    if (change == MediaHealth::Change::answering_again) reconcile();
}

void VoiceRooms::forget_unconfirmable() {
    for (const auto& entry : rosters_.all()) {
        if (entry.sessionId.empty()) continue;  // admitted only: expires by itself
        // Not removed through the room API: nobody answers it, and a client that reconnects to
        // the returning server must keep its session.
        rosters_.remove(entry.userId);
        offline_since_.erase(entry.userId);
        announce(entry, "left");
    }
}

VoiceRooms::Standing VoiceRooms::standing_of(const RoomRef& room, const std::string& userId) {
    if (room.scope == RoomScope::channel) return channel_standing(room.id, userId);
    return {conversation_admission(room.id, userId), {}};
}

VoiceRooms::Standing VoiceRooms::channel_standing(const std::string& channelId,
                                                  const std::string& userId) {
    Standing out;
    out.admission = {"voice.channel_not_found", 404};
    const auto channel = servers::find_channel(c_.db, channelId);
    if (!channel) return out;
    const auto server = servers::find_server(c_.db, channel->serverId);
    if (!server) return out;
    const auto member = servers::load_member(c_.db, *server, userId);
    if (!member) return out;
    MemberVoiceStanding standing;
    standing.channelPermissions = servers::channel_permissions(c_.db, *member, *channel);
    standing.isVoiceChannel = channel->type == "voice";
    // Server mute and timeouts as moderation defines them.
    standing.serverMuted = members::is_server_muted(c_.db, server->id, userId);
    standing.timedOut = members::is_timed_out(c_.db, server->id, userId);
    out.admission = decide_admission(standing);
    out.serverId = server->id;
    return out;
}

Admission VoiceRooms::conversation_admission(const std::string& conversationId,
                                             const std::string& userId) {
    ConversationCallStanding standing;
    const auto row = conversations::find_conversation(c_.db, conversationId);
    standing.isMember = row && conversations::is_conversation_member(c_.db, conversationId, userId);
    if (standing.isMember && !row->is_group()) {
        standing.isDirect = true;
        std::optional<std::string> other;
        for (const auto& id : conversations::member_ids(c_.db, conversationId))
            if (id != userId) other = id;
        standing.otherPersonPresent = other && users::UserRepository(c_.db).find(*other);
        standing.blocked = other && friends::either_blocked(c_.db, userId, *other);
    }
    return decide_conversation_admission(standing);
}

RosterEntry VoiceRooms::entry_for(const RoomRef& room, const Standing& standing,
                                  const std::string& userId) {
    const auto user = users::UserRepository(c_.db).find(userId);
    if (!user) throw ApiError::not_found("voice.user_unavailable", "The user is not available.");
    RosterEntry entry;
    entry.userId = userId;
    entry.displayName = user->display_name.empty() ? user->username : user->display_name;
    entry.avatarUrl = user->avatar_url;
    entry.scope = room.scope;
    entry.roomId = room.id;
    entry.serverId = standing.serverId;
    entry.canPublish = standing.admission.canPublish;
    entry.canShareScreen = standing.admission.canShareScreen;
    entry.admittedAt = std::chrono::steady_clock::now();
    return entry;
}

nlohmann::json VoiceRooms::join(const std::string& channelId, const std::string& userId,
                                std::int64_t now_seconds) {
    return join_room({RoomScope::channel, channelId}, userId, now_seconds);
}

void VoiceRooms::leave(const std::string& channelId, const std::string& userId) {
    leave_room({RoomScope::channel, channelId}, userId);
}

nlohmann::json VoiceRooms::join_conversation(const std::string& conversationId,
                                             const std::string& userId, std::int64_t now_seconds) {
    return join_room({RoomScope::conversation, conversationId}, userId, now_seconds);
}

void VoiceRooms::leave_conversation(const std::string& conversationId, const std::string& userId) {
    leave_room({RoomScope::conversation, conversationId}, userId);
}

nlohmann::json VoiceRooms::conversation_participants(const std::string& conversationId,
                                                     const std::string& userId) {
    conversations::require_conversation(c_.db, conversationId, userId);
    return present_in(conversationId);
}

nlohmann::json VoiceRooms::present_in(const std::string& roomId, const std::string& except) const {
    nlohmann::json participants = nlohmann::json::array();
    for (const auto& other : rosters_.in_room(roomId)) {
        if (other.userId != except && !other.sessionId.empty())
            participants.push_back(participant_record(other));
    }
    return participants;
}

nlohmann::json VoiceRooms::join_room(const RoomRef& room, const std::string& userId,
                                     std::int64_t now_seconds) {
    require_media_server();
    const auto standing = standing_of(room, userId);
    const auto& admission = standing.admission;
    if (!admission.admitted())
        throw ApiError(admission.status, admission.refusal, refusal_text(admission));
    auto entry = entry_for(room, standing, userId);
    offline_since_.erase(userId);

    // The same room again (a reload, a second client): keep the confirmed session until the new
    // client's participant replaces it, so the roster does not flicker.
    if (const auto* current = rosters_.find(userId); is_in(current, room)) {
        entry.sessionId = current->sessionId;
    }
    if (const auto replaced = rosters_.admit(entry); replaced && !is_in(&*replaced, room)) {
        end_session(*replaced);
    }

    TokenRequest token;
    token.identity = userId;
    token.name = entry.displayName;
    token.lifetime = grant_lifetime;
    token.grant.room = room_name(room.scope, room.id);
    token.grant.roomJoin = true;
    token.grant.canPublish = admission.canPublish;
    token.grant.canSubscribe = true;
    token.grant.canPublishData = true;
    token.grant.canPublishSources = publish_sources(admission.canShareScreen);

    return {{"token", issue_media_token(*server_, token, now_seconds)},
            {"url", server_->url},
            {"participants", present_in(room.id, userId)},
            {"canPublishMicrophone", admission.canPublish},
            {"canShareScreen", admission.canShareScreen}};
}

void VoiceRooms::leave_room(const RoomRef& room, const std::string& userId) {
    if (!is_in(rosters_.find(userId), room)) return;
    const auto removed = rosters_.remove(userId);
    end_session(*removed);
}

void VoiceRooms::end_session(const RosterEntry& entry) {
    if (!entry.sessionId.empty()) announce(entry, "left");
    if (rooms_) rooms_->remove_participant(room_name(entry.scope, entry.roomId), entry.userId);
}

void VoiceRooms::announce(const RosterEntry& entry, const char* action) {
    auto payload = participant_record(entry);
    payload["action"] = action;
    if (entry.scope == RoomScope::conversation) {
        // Every member sees who is in their conversation's call, viewing it or not.
        payload["conversationId"] = entry.roomId;
        c_.events.to_users(conversations::member_ids(c_.db, entry.roomId),
                           "ConversationVoiceStateChanged", payload);
        return;
    }
    payload["channelId"] = entry.roomId;
    if (const auto channel = servers::find_channel(c_.db, entry.roomId)) {
        messages::publish_to_viewers(c_, *channel, "VoiceStateChanged", payload);
    } else if (servers::find_server(c_.db, entry.serverId)) {
        // The channel is gone; its server's members still show it until they reload.
        c_.events.to_server(entry.serverId, "VoiceStateChanged", payload);
    }
}

nlohmann::json VoiceRooms::server_state(const std::string& serverId, const std::string& userId) {
    const auto access = servers::require_member(c_.db, serverId, userId);
    nlohmann::json out = nlohmann::json::array();
    auto s = c_.db.prepare(
        "SELECT id, server_id, category_id, name, type, topic, position FROM channels "
        "WHERE server_id = ? AND type = 'voice' ORDER BY position, id");
    s.bind_all(serverId);
    while (s.step()) {
        servers::ChannelRow channel{s.text(0), s.text(1),          s.optional_text(2), s.text(3),
                                    s.text(4), s.optional_text(5), s.integer(6)};
        if (!servers::channel_permissions(c_.db, access, channel)
                 .has(permissions::Permission::ViewChannel)) {
            continue;
        }
        out.push_back({{"channelId", channel.id}, {"participants", present_in(channel.id)}});
    }
    return out;
}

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
    entry.sessionId = participant.sessionId;
    if (const auto replaced = rosters_.admit(entry); replaced && !is_in(&*replaced, room)) {
        end_session(*replaced);
    }
    announce(entry, "joined");
}

void VoiceRooms::on_media_event(const nlohmann::json& event) {
    const auto text = [](const nlohmann::json& object, const char* key) -> std::string {
        if (!object.is_object()) return {};
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto kind = text(event, "event");
    const auto room = event.contains("room") ? event.at("room") : nlohmann::json();
    const auto ref = room_of_name(text(room, "name"));
    if (!ref) return;
    const auto person = event.contains("participant") ? event.at("participant") : nlohmann::json();
    const MediaParticipant participant{text(person, "identity"), text(person, "sid"),
                                       text(person, "name")};

    if (kind == "participant_joined") {
        if (participant.identity.empty() || participant.sessionId.empty()) return;
        const auto* current = rosters_.find(participant.identity);
        if (!is_in(current, *ref)) return adopt(*ref, participant);
        const bool was_visible = !current->sessionId.empty();
        if (rosters_.confirm(ref->id, participant.identity, participant.sessionId) &&
            !was_visible) {
            announce(*rosters_.find(participant.identity), "joined");
        }
    } else if (kind == "participant_left" || kind == "participant_connection_aborted") {
        if (const auto gone =
                rosters_.depart(ref->id, participant.identity, participant.sessionId)) {
            announce(*gone, "left");
        }
    } else if (kind == "room_finished") {
        for (const auto& entry : rosters_.in_room(ref->id)) {
            if (entry.sessionId.empty()) continue;  // admitted, about to connect
            rosters_.remove(entry.userId);
            announce(entry, "left");
        }
    }
}

void VoiceRooms::apply_listing(
    const std::vector<MediaRoom>& rooms,
    const std::vector<std::pair<std::string, std::string>>& known_before) {
    std::vector<std::pair<std::string, std::string>> present;  // user, session
    for (const auto& room : rooms) {
        const auto ref = room_of_name(room.name);
        if (!ref) continue;
        for (const auto& p : room.participants) {
            if (p.identity.empty() || p.sessionId.empty()) continue;
            present.emplace_back(p.identity, p.sessionId);
            const auto* current = rosters_.find(p.identity);
            const bool here = is_in(current, *ref);
            if (here && current->sessionId == p.sessionId) continue;
            if (here && current->sessionId.empty()) {
                rosters_.confirm(ref->id, p.identity, p.sessionId);
                announce(*rosters_.find(p.identity), "joined");
                continue;
            }
            if (here) continue;                                   // a newer session
            if (current && current->sessionId.empty()) continue;  // admitted elsewhere just now
            adopt(*ref, p);
        }
    }
    // Sessions the roster knew when the listing was asked for and the media server no longer has.
    for (const auto& [userId, sessionId] : known_before) {
        if (std::find(present.begin(), present.end(), std::pair(userId, sessionId)) !=
            present.end()) {
            continue;
        }
        const auto* current = rosters_.find(userId);
        if (!current || current->sessionId != sessionId) continue;
        const auto gone = rosters_.remove(userId);
        announce(*gone, "left");
    }
}

void VoiceRooms::reconcile() {
    if (!rooms_) return;
    std::vector<std::pair<std::string, std::string>> known;
    for (const auto& entry : rosters_.all()) {
        if (!entry.sessionId.empty()) known.emplace_back(entry.userId, entry.sessionId);
    }
    rooms_->list_rooms([this, known = std::move(known)](auto rooms) {
        if (rooms) apply_listing(*rooms, known);
    });
}

void VoiceRooms::user_offline(const std::string& userId,
                              std::chrono::steady_clock::time_point now) {
    if (rosters_.find(userId)) offline_since_[userId] = now;
}

void VoiceRooms::user_online(const std::string& userId) {
    offline_since_.erase(userId);
}

void VoiceRooms::sweep(std::chrono::steady_clock::time_point now) {
    rosters_.expire_unconfirmed(now, unconfirmed_grace);
    for (auto it = offline_since_.begin(); it != offline_since_.end();) {
        if (now - it->second < hub_absence_grace) {
            ++it;
            continue;
        }
        if (const auto gone = rosters_.remove(it->first)) end_session(*gone);
        it = offline_since_.erase(it);
    }
    for (const auto& entry : rosters_.all()) {
        const auto standing = standing_of({entry.scope, entry.roomId}, entry.userId);
        if (!standing.admission.admitted()) {
            rosters_.remove(entry.userId);
            end_session(entry);
            continue;
        }
        // Pushed once the session exists; until then the grant's own rights hold.
        const auto& admission = standing.admission;
        if (!entry.sessionId.empty() && (admission.canPublish != entry.canPublish ||
                                         admission.canShareScreen != entry.canShareScreen)) {
            rosters_.set_can_publish(entry.userId, admission.canPublish, admission.canShareScreen);
            if (rooms_) {
                rooms_->set_can_publish(room_name(entry.scope, entry.roomId), entry.userId,
                                        admission.canPublish, admission.canShareScreen);
            }
        }
    }
}

}  // namespace murmika::voice
