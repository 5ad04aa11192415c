#pragma once

// Who may enter a voice room and whether they may speak there. A voice channel's room is decided
// from the caller's permissions in the channel and their member record, a conversation call's
// from membership and blocks, nothing else, so the same rules serve the join routes and the
// re-check of people already in a room.

#include <optional>
#include <string>
#include <vector>

#include "permissions/effective_permissions.hpp"
#include "voice/room_names.hpp"

namespace murmika::voice {

struct MemberVoiceStanding {
    permissions::PermissionSet channel_permissions;
    bool is_voice_channel = true;
    bool server_muted = false;  // the member record's server voice mute
    bool timed_out = false;     // a moderation timeout is in force
};

struct Admission {
    // Empty when admitted; else the error code the client gets ("voice.…" or a 404-style code).
    std::string refusal;
    int status = 200;
    bool can_publish = false;
    bool can_share_screen = false;

    bool admitted() const { return refusal.empty(); }
};

struct ConversationCallStanding {
    bool is_member = false;
    bool is_direct = false;
    bool other_person_present = true;  // a direct conversation's other member still exists
    bool blocked = false;              // a block between the two people of a direct conversation
};

// ViewChannel + Connect to enter (a channel one cannot view does not exist for them); Speak and
// no server mute to publish; publishing and Stream to share a screen.
Admission decide_admission(const MemberVoiceStanding& standing);

// The media server's track sources a session may publish: the microphone, and the screen with
// its audio only for those who may share. An unset list would mean every source, so it is always
// written out; a client that skips the app's own checks still cannot publish a screen.
// Members only (everyone else: not found); a direct call needs the other person and no block
// either way. Calls carry voice, no screens.
Admission decide_conversation_admission(const ConversationCallStanding& standing);

std::vector<std::string> publish_sources(bool can_share_screen);

}  // namespace murmika::voice
