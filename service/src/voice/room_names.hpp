#pragma once

// The media server knows rooms by name only; ours carry what they belong to: "channel-<id>" for a
// voice channel, "conversation-<id>" for a call in a conversation. Anything else on the media
// server is not ours and is left alone.

#include <optional>
#include <string>

namespace murmika::voice {

enum class RoomScope { channel, conversation };

struct RoomRef {
    RoomScope scope = RoomScope::channel;
    std::string id;
};

std::string room_name(RoomScope scope, const std::string& id);
std::optional<RoomRef> room_of_name(const std::string& name);

std::string channel_room_name(const std::string& channel_id);
// The channel id inside a room name of ours, or nullopt (also for conversation rooms).
std::optional<std::string> channel_of_room(const std::string& name);

}  // namespace murmika::voice
