#pragma once

// Names of servers, channels, categories and roles: trimmed, single-line, not empty, bounded.

#include <optional>
#include <string>
#include <string_view>

namespace murmika::servers {

inline constexpr std::size_t kMaxNameLength = 100;
inline constexpr std::size_t kMaxTopicLength = 1024;

// The trimmed name, or nullopt when it is empty, too long or spans lines.
std::optional<std::string> valid_name(std::string_view raw, std::size_t maxLength = kMaxNameLength);

}  // namespace murmika::servers
