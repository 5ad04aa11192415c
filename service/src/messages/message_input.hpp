#pragma once

// Reading the parts of a send or edit request that need more than a type check.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace murmika::link_previews {
class PreviewResolver;
}

namespace murmika::messages {

inline constexpr std::size_t kMaxContentLength = 4000;
inline constexpr std::size_t kMaxAttachments = 10;

// The content as sent (not trimmed: leading spaces may be meant), or 400
// "messages.content_invalid" when it is too long, not text or holds a NUL.
std::string content_from(const nlohmann::json& body);

// The link preview a message keeps. The client names it (`url`, http or https, plus the text
// fields it showed; 400 when malformed), but what is kept is the preview the service itself
// resolved for a link of `content` that is or led to that url: a preview the client made up, or
// one for a link the message does not contain, is dropped. nullopt when absent, suppressed or not
// resolved by the service.
std::optional<nlohmann::json> link_preview_from(const nlohmann::json& body,
                                                const std::string& content,
                                                link_previews::PreviewResolver* previews);

// A user-given file name: trimmed, no path separators or control characters, at most 255 bytes.
std::optional<std::string> valid_file_name(const std::string& raw);

// Text cut to 180 characters on a character boundary, "..." appended when cut (notification
// bodies).
std::string preview_text(const std::string& content);

}  // namespace murmika::messages
