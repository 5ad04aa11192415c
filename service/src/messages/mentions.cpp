/*
 * Scans message text once from left to right and collects the ids of well-formed mentions, each id
 * once however often it is repeated.
 */
#include "messages/mentions.hpp"

namespace murmika::messages {
namespace {

constexpr std::size_t kMaxIdLength = 64;

bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

Mentions parse_mentions(std::string_view content) {
    Mentions found;
    std::size_t pos = 0;
    while ((pos = content.find("<@", pos)) != std::string_view::npos) {
        std::size_t start = pos + 2;
        const bool is_role = start < content.size() && content[start] == '&';
        if (is_role) ++start;
        std::size_t end = start;
        // The scan may take a 65th character, so an overlong id fails the length test below
        // instead of being cut to 64.
        while (end < content.size() && is_id_char(content[end]) && end - start <= kMaxIdLength) {
            ++end;
        }
        if (end < content.size() && content[end] == '>' && end > start &&
            end - start <= kMaxIdLength) {
            std::string id(content.substr(start, end - start));
            (is_role ? found.role_ids : found.user_ids).insert(std::move(id));
            pos = end + 1;
        } else {
            // Skips only the "<@", so in "<@<@u1>" the second opening is still found and yields
            // u1.
            pos += 2;
        }
    }
    return found;
}

}  // namespace murmika::messages
