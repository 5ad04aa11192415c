/*
 * Builds media room names from a scope and an id and reads them back. Both directions rely on the
 * same two prefix constants, so names written here can be read here.
 */
#include "voice/room_names.hpp"

#include <string_view>

namespace murmika::voice {

namespace {

constexpr std::string_view kChannelPrefix = "channel-";
constexpr std::string_view kConversationPrefix = "conversation-";

// Any scope other than channel gets the conversation prefix; a new scope needs a case here and a
// place in the list in room_of_name.
std::string_view prefix_of(RoomScope scope) {
    return scope == RoomScope::channel ? kChannelPrefix : kConversationPrefix;
}

// The id must not be empty: "channel-7" gives "7", but "channel-" alone gives nullopt.
std::optional<std::string> after_prefix(const std::string& name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return name.substr(prefix.size());
}

}  // namespace

std::string room_name(RoomScope scope, const std::string& id) {
    return std::string(prefix_of(scope)) + id;
}

std::optional<RoomRef> room_of_name(const std::string& name) {
    for (const auto scope : {RoomScope::channel, RoomScope::conversation}) {
        if (auto id = after_prefix(name, prefix_of(scope))) return RoomRef{scope, *id};
    }
    return std::nullopt;
}

std::string channel_room_name(const std::string& channel_id) {
    return room_name(RoomScope::channel, channel_id);
}

std::optional<std::string> channel_of_room(const std::string& name) {
    return after_prefix(name, kChannelPrefix);
}

}  // namespace murmika::voice
