/*
 * Turns the two optional emoji fields of a request, taken from a JSON body or from the query
 * string, into one ReactionChoice. Both readers end in emoji_choice, so the same checks and the
 * same 400 reply apply whichever way the emoji came.
 */
#include "messages/reaction_choice.hpp"

#include <cctype>

#include "http/api_error.hpp"
#include "http/json_body.hpp"

namespace murmika::messages {
namespace {

constexpr std::size_t kMaxEmojiBytes = 64;

http::ApiError choose_one_emoji(const char* field) {
    return http::ApiError::bad_request("messages.request_invalid", "Choose one emoji.",
                                       {{"field", field}});
}

}  // namespace

// A unicode emoji is short text without spaces or ASCII letters and digits; a custom emoji id is
// short text.
ReactionChoice emoji_choice(const std::optional<std::string>& unicode,
                            const std::optional<std::string>& custom_id) {
    if (custom_id && !unicode) {
        if (custom_id->empty() || custom_id->size() > kMaxEmojiBytes)
            throw choose_one_emoji("customEmojiId");
        return {*custom_id, "custom"};
    }
    if (!unicode || unicode->empty() || unicode->size() > kMaxEmojiBytes)
        throw choose_one_emoji("unicodeEmoji");
    for (const char ch : *unicode) {
        // The cast matters because char may be signed: a negative value would upset the
        // comparisons and is not valid input for std::isalnum. The bytes F0 9F 98 80 of one emoji
        // all pass, while "ok" fails at its first letter.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte <= 0x20 || (byte < 0x80 && std::isalnum(byte)))
            throw choose_one_emoji("unicodeEmoji");
    }
    return {*unicode, "unicode"};
}

ReactionChoice emoji_from_body(const http::Request& r) {
    const auto body = http::json_object_body(r);
    return emoji_choice(http::optional_string(body, "unicodeEmoji"),
                        http::optional_string(body, "customEmojiId"));
}

ReactionChoice emoji_from_query(const http::Request& r) {
    return emoji_choice(r.query_value("unicodeEmoji"), r.query_value("customEmojiId"));
}

}  // namespace murmika::messages
