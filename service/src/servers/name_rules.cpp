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

namespace {

// The code point starting at text[i] (advancing i past it); U+FFFD for a broken sequence.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : -1;
    if (extra < 0) return 0xfffd;
    char32_t code = extra == 0 ? lead : lead & (0x3f >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 0xfffd;
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3f);
    }
    return code;
}

bool is_invisible(char32_t c) {
    if (c <= 0x20 || (c >= 0x7f && c <= 0xa0)) return true;  // spaces and controls
    if (c >= 0x2000 && c <= 0x200f) return true;             // spaces, zero-width, marks
    if (c >= 0x2028 && c <= 0x202f) return true;             // separators, embeddings
    if (c >= 0x205f && c <= 0x206f) return true;             // word joiner, invisible operators
    if (c >= 0xfe00 && c <= 0xfe0f) return true;             // variation selectors
    switch (c) {
        case 0x00ad:  // soft hyphen
        case 0x034f:  // combining grapheme joiner
        case 0x115f:
        case 0x1160:
        case 0x3164:
        case 0xffa0:  // Hangul fillers
        case 0x1680:
        case 0x180e:
        case 0x3000:  // other spaces
        case 0x2800:  // braille blank
        case 0xfeff:  // zero-width no-break space
            return true;
        default:
            return false;
    }
}

}  // namespace

bool is_blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (!is_invisible(next_code_point(text, i))) return false;
    }
    return true;
}

std::variant<std::string, NameProblem> check_name(std::string_view raw, std::size_t max_length) {
    auto name = http::trim(raw);
    if (http::utf8_length(name) > max_length) return NameProblem::too_long;
    if (has_control_or_bidi_override(name)) return NameProblem::forbidden;
    if (is_blank(name)) return NameProblem::missing;
    return name;
}

std::optional<std::string> valid_name(std::string_view raw, std::size_t max_length) {
    auto checked = check_name(raw, max_length);
    if (auto* name = std::get_if<std::string>(&checked)) return std::move(*name);
    return std::nullopt;
}

}  // namespace murmika::servers
