#pragma once

// Reading the parts of a send or edit request that need more than a type check.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace murmika::messages {

inline constexpr std::size_t kMaxContentLength = 4000;
inline constexpr std::size_t kMaxAttachments = 10;

// The content as sent (not trimmed: leading spaces may be meant), or 400
// "messages.content_invalid" when it is too long or not text.
std::string content_from(const nlohmann::json& body);

// A link preview the client attached: `url` (http or https) plus optional text fields; anything
// else in the object is dropped. nullopt when absent or suppressed; 400 when malformed.
std::optional<nlohmann::json> link_preview_from(const nlohmann::json& body);

// A user-given file name: trimmed, no path separators or control characters, at most 255 bytes.
std::optional<std::string> valid_file_name(const std::string& raw);

// Text cut to 180 characters on a character boundary, "..." appended when cut (notification
// bodies).
std::string preview_text(const std::string& content);

}  // namespace murmika::messages
