/*
 * Turns facts already gathered about a person into an admission or a refusal with its code and
 * status, without any lookups. The tests run in a fixed order and the first that fails decides the
 * answer.
 */
#include "voice/voice_admission.hpp"

namespace murmika::voice {

using permissions::Permission;

Admission decide_admission(const MemberVoiceStanding& standing) {
    const auto& perms = standing.channelPermissions;
    // Tested before the channel's type, so someone who cannot view the channel learns nothing
    // about it, not even that it is a text channel.
    if (!perms.has(Permission::ViewChannel)) return {"voice.channel_not_found", 404};
    if (!standing.isVoiceChannel) return {"voice.channel_type_invalid", 400};
    if (!perms.has(Permission::Connect)) return {"messages.operation_forbidden", 403};
    if (standing.timedOut) return {"voice.join_blocked_by_timeout", 403};
    // A mute does not keep anyone out: a muted member with Speak and Stream is admitted with both
    // flags false.
    const bool canPublish = perms.has(Permission::Speak) && !standing.serverMuted;
    return {"", 200, canPublish, canPublish && perms.has(Permission::Stream)};
}

Admission decide_conversation_admission(const ConversationCallStanding& standing) {
    if (!standing.isMember) return {"voice.conversation_not_found", 404};
    // Groups skip this test and the block test, so a block between two members does not keep
    // either out of a group call.
    if (standing.isDirect && !standing.otherPersonPresent)
        return {"voice.conversation_participant_unavailable", 403};
    if (standing.isDirect && standing.blocked) return {"voice.conversation_call_blocked", 403};
    return {"", 200, true, false};
}

std::vector<std::string> publish_sources(bool canShareScreen) {
    if (!canShareScreen) return {"microphone"};
    return {"microphone", "screen_share", "screen_share_audio"};
}

}  // namespace murmika::voice
