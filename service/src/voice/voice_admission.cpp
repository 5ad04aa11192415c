#include "voice/voice_admission.hpp"

namespace murmika::voice {

using permissions::Permission;

namespace {
constexpr std::string_view channel_room_prefix = "channel-";
}

Admission decide_admission(const MemberVoiceStanding& standing) {
    const auto& perms = standing.channelPermissions;
    if (!perms.has(Permission::ViewChannel)) return {"voice.channel_not_found", 404};
    if (!standing.isVoiceChannel) return {"voice.channel_type_invalid", 400};
    if (!perms.has(Permission::Connect)) return {"messages.operation_forbidden", 403};
    if (standing.timedOut) return {"voice.join_blocked_by_timeout", 403};
    const bool canPublish = perms.has(Permission::Speak) && !standing.serverMuted;
    return {"", 200, canPublish, canPublish && perms.has(Permission::Stream)};
}

std::vector<std::string> publish_sources(bool canShareScreen) {
    if (!canShareScreen) return {"microphone"};
    return {"microphone", "screen_share", "screen_share_audio"};
}

std::string channel_room_name(const std::string& channelId) {
    return std::string(channel_room_prefix) + channelId;
}

std::optional<std::string> channel_of_room(const std::string& roomName) {
    if (roomName.size() <= channel_room_prefix.size() ||
        roomName.compare(0, channel_room_prefix.size(), channel_room_prefix) != 0) {
        return std::nullopt;
    }
    return roomName.substr(channel_room_prefix.size());
}

}  // namespace murmika::voice
