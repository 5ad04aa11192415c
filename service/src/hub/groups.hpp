#pragma once

// Names of the hub groups events are published to. Every connection is in its user's group from
// the start; server, channel and conversation groups are joined through hub methods.

#include <string>
#include <string_view>

namespace murmika::hub::groups {

inline std::string user(std::string_view id) {
    return "user:" + std::string(id);
}
inline std::string server(std::string_view id) {
    return "server:" + std::string(id);
}
inline std::string channel(std::string_view id) {
    return "channel:" + std::string(id);
}
inline std::string conversation(std::string_view id) {
    return "conversation:" + std::string(id);
}

}  // namespace murmika::hub::groups
