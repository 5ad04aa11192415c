#pragma once

// Who may enter a voice channel's room and whether they may speak there. Decided from the
// caller's permissions in the channel and their member record, nothing else, so the same rule
// serves the join route and the re-check of people already in a room.

#include <optional>
#include <string>
#include <vector>

#include "permissions/effective_permissions.hpp"

namespace murmika::voice {

struct MemberVoiceStanding {
    permissions::PermissionSet channelPermissions;
    bool isVoiceChannel = true;
    bool serverMuted = false;  // the member record's server voice mute
    bool timedOut = false;     // a moderation timeout is in force
};

struct Admission {
    // Empty when admitted; else the error code the client gets ("voice.…" or a 404-style code).
    std::string refusal;
    int status = 200;
    bool canPublish = false;
    bool canShareScreen = false;

    bool admitted() const { return refusal.empty(); }
};

// ViewChannel + Connect to enter (a channel one cannot view does not exist for them); Speak and
// no server mute to publish; publishing and Stream to share a screen.
Admission decide_admission(const MemberVoiceStanding& standing);

// The media server's track sources a session may publish: the microphone, and the screen with
// its audio only for those who may share. An unset list would mean every source, so it is always
// written out; a client that skips the app's own checks still cannot publish a screen.
std::vector<std::string> publish_sources(bool canShareScreen);

// The media room of a voice channel. Conversation calls would take another prefix.
std::string channel_room_name(const std::string& channelId);
// The channel id inside a room name of ours, or nullopt.
std::optional<std::string> channel_of_room(const std::string& roomName);

}  // namespace murmika::voice
