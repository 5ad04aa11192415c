/*
 * Decides whether a text may serve as a name. valid_name trims the input, bounds its length and
 * then hands the trimmed text to has_control_or_bidi_override, which matches raw UTF-8 byte
 * patterns without decoding code points.
 */
#include "servers/name_rules.hpp"

#include "http/json_body.hpp"

namespace murmika::servers {

bool has_control_or_bidi_override(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // pass for control characters below 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // C1 controls: U+0080..U+009F are C2 80..C2 9F.
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            return true;
        // U+200E/F and U+202A..U+202E (E2 80 8E/8F/AA..AE), U+2066..U+2069 (E2 81 A6..A9).
        if (c == 0xe2 && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if (b1 == 0x80 && (b2 == 0x8e || b2 == 0x8f || (b2 >= 0xaa && b2 <= 0xae))) return true;
            if (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9) return true;
        }
    }
    return false;
}

std::optional<std::string> valid_name(std::string_view raw, std::size_t maxLength) {
    auto name = http::trim(raw);
    // The bound applies to utf8_length, not to bytes, and a name of exactly maxLength passes.
    if (name.empty() || http::utf8_length(name) > maxLength) return std::nullopt;
    if (has_control_or_bidi_override(name)) return std::nullopt;
    return name;
}

}  // namespace murmika::servers
