#pragma once

// What a reaction request names: a unicode emoji (the characters are the key) or a custom emoji
// (its id is the key). Shared by channel and conversation reaction routes.

#include <optional>
#include <string>
#include <string_view>

#include "http/request.hpp"
#include "store/database.hpp"

namespace murmika::messages {

struct ReactionChoice {
    std::string key;
    const char* kind;  // "unicode" or "custom"
    bool is_custom() const { return std::string_view(kind) == "custom"; }
};

// 400 "messages.request_invalid" unless exactly one well-formed emoji is named. Whether a custom
// emoji exists and may be used is checked where it is added.
ReactionChoice emoji_choice(const std::optional<std::string>& unicode,
                            const std::optional<std::string>& custom_id);
ReactionChoice emoji_from_body(const http::Request& r);
ReactionChoice emoji_from_query(const http::Request& r);

}  // namespace murmika::messages
