#pragma once

// Names of servers, channels, categories and roles: trimmed, single-line, not empty, bounded.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace murmika::servers {

inline constexpr std::size_t kMaxNameLength = 100;
inline constexpr std::size_t kMaxTopicLength = 1024;

// True when the text holds a control character (C0, DEL, C1) or a bidi override, embedding,
// isolate or mark, which could hide or reorder what a name shows. Message content may carry them;
// names may not.
bool has_control_or_bidi_override(std::string_view text);

// True when nothing in the text would show: only white space, zero-width and other invisible
// characters (U+200B, U+2060, U+FEFF, Hangul fillers, braille blank...), or nothing at all.
bool is_blank(std::string_view text);

enum class NameProblem {
    missing,    // empty, or nothing in it would show
    too_long,   // more than the allowed characters
    forbidden,  // spans lines, or holds control or bidi override characters
};

// The trimmed name, or why it cannot be one.
std::variant<std::string, NameProblem> check_name(std::string_view raw,
                                                  std::size_t max_length = kMaxNameLength);

// The trimmed name, or nullopt for any of the problems above.
std::optional<std::string> valid_name(std::string_view raw,
                                      std::size_t max_length = kMaxNameLength);

}  // namespace murmika::servers
