/*
 * Decides admission to channels and conversation calls from the facts passed in, without any
 * lookups. The checks run in order and the first that fails names the refusal, so their order
 * decides what a caller learns.
 */
#include "voice/voice_admission.hpp"

namespace murmika::voice {

using permissions::Permission;

Admission decide_admission(const MemberVoiceStanding& standing) {
    const auto& perms = standing.channel_permissions;
    // This comes before the channel type check, so somebody who cannot view a channel does not
    // learn that it exists.
    if (!perms.has(Permission::ViewChannel)) return {"voice.channel_not_found", 404};
    if (!standing.is_voice_channel) return {"voice.channel_type_invalid", 400};
    if (!perms.has(Permission::Connect)) return {"messages.operation_forbidden", 403};
    if (standing.timed_out) return {"voice.join_blocked_by_timeout", 403};
    const bool can_publish = perms.has(Permission::Speak) && !standing.server_muted;
    // Sharing depends on publishing: Stream without Speak, or with a server mute, grants neither.
    return {"", 200, can_publish, can_publish && perms.has(Permission::Stream)};
}

Admission decide_conversation_admission(const ConversationCallStanding& standing) {
    if (!standing.is_member) return {"voice.conversation_not_found", 404};
    if (standing.is_direct && !standing.other_person_present)
        return {"voice.conversation_participant_unavailable", 403};
    if (standing.is_direct && standing.blocked) return {"voice.conversation_call_blocked", 403};
    return {"", 200, true, false};
}

std::vector<std::string> publish_sources(bool can_share_screen) {
    if (!can_share_screen) return {"microphone"};
    return {"microphone", "screen_share", "screen_share_audio"};
}

}  // namespace murmika::voice
