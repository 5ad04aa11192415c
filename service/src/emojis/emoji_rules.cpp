/*
 * Checks emoji names and image types for the emoji routes.
 */
#include "emojis/emoji_rules.hpp"

#include <algorithm>
#include <array>

#include "http/api_error.hpp"
#include "servers/name_rules.hpp"

namespace murmika::emojis {

std::string valid_emoji_name(std::string_view raw) {
    const auto name = servers::valid_name(raw, kMaxEmojiNameLength);
    const auto is_control = [](char ch) {
        // char may be signed, in which case UTF-8 bytes from 0x80 up would be negative and pass
        // for control characters; the cast prevents that.
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7f;
    };
    if (!name || std::any_of(name->begin(), name->end(), is_control)) {
        throw http::ApiError::bad_request("moderation.emoji_name_invalid",
                                          "An emoji name is required (at most 32 characters).",
                                          {{"field", "name"}});
    }
    return *name;
}

bool is_emoji_image_type(std::string_view content_type) {
    // Without a ';' find returns npos and substr keeps the whole string. "Image/PNG ; q=1" is cut
    // to "Image/PNG ", loses its trailing space and is compared as "image/png".
    std::string type(content_type.substr(0, content_type.find(';')));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    constexpr std::array<std::string_view, 3> kAllowed = {"image/png", "image/gif", "image/webp"};
    return std::find(kAllowed.begin(), kAllowed.end(), type) != kAllowed.end();
}

}  // namespace murmika::emojis
