#pragma once

// Names of servers, channels, categories and roles: trimmed, single-line, not empty, bounded.

#include <optional>
#include <string>
#include <string_view>

namespace murmika::servers {

inline constexpr std::size_t kMaxNameLength = 100;
inline constexpr std::size_t kMaxTopicLength = 1024;

// True when the text holds a control character (C0, DEL, C1) or a bidi override, embedding,
// isolate or mark, which could hide or reorder what a name shows. Message content may carry them;
// names may not.
bool has_control_or_bidi_override(std::string_view text);

// The trimmed name, or nullopt when it is empty, too long, spans lines or holds control or bidi
// override characters.
std::optional<std::string> valid_name(std::string_view raw, std::size_t maxLength = kMaxNameLength);

}  // namespace murmika::servers
