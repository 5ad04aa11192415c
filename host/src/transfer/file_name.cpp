/*
 * Makes a file name from outside fit to offer as a suggestion. The name is decoded to code points,
 * so the tests see whole characters and not single bytes. It is then trimmed, stripped of control
 * characters, mapped and trimmed again, and encoded back to UTF-8. The check for device names
 * comes last, on the text that would really be offered.
 */
#include "transfer/file_name.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace murmika::transfer {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Each byte that starts no valid sequence becomes one U+FFFD and decoding resumes at the next
// byte, so C3 28 gives U+FFFD and "(". The result holds no surrogates and nothing above U+10FFFF,
// which append_utf8 relies on.
std::vector<char32_t> decode_utf8(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text is invalid; the loop is then skipped and reads
        // nothing past the end.
        bool valid = i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            value = (value << 6) | (next & 0x3F);
        }
        // The smallest value that needs this many bytes. Smaller ones are overlong forms: E0 80 AF
        // would decode to "/" (0x2F) but lies below 0x800 and is refused.
        const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (length > 1 && valid &&
            (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(value);
        i += length;
    }
    return out;
}

// The reverse of decode_utf8. U+00E9, for example, takes two bytes: 0xC0 | 3 is C3 and 0x80 | 0x29
// is A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Unicode White_Space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The C0 range, DEL and the C1 range. Tabs and line breaks are among them, so inside a name they
// vanish and do not become "_".
bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Both path separators are in this set, so the sanitized name is a single path component.
bool is_replaced(char32_t c) {
    switch (c) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            return true;
        default:
            return false;
    }
}

constexpr std::array<std::string_view, 22> kReservedDeviceNames{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool is_reserved_device_name(std::string_view stem) {
    for (std::string_view reserved : kReservedDeviceNames) {
        if (stem.size() != reserved.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < stem.size() && same; ++i) {
            char c = stem[i];
            // Folds ASCII letters only, independent of the locale, which is enough because the
            // reserved names are plain ASCII.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == reserved[i];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
    const std::vector<char32_t> decoded = decode_utf8(name);
    std::size_t begin = 0;
    std::size_t end = decoded.size();
    while (begin < end && is_white_space(decoded[begin])) ++begin;
    while (end > begin && is_white_space(decoded[end - 1])) --end;

    std::vector<char32_t> mapped;
    for (std::size_t i = begin; i < end; ++i) {
        const char32_t c = decoded[i];
        // Dropped without a substitute, so characters on either side of a control character end up
        // next to each other.
        if (is_control(c)) continue;
        mapped.push_back(is_replaced(c) ? U'_' : c);
    }

    std::size_t first = 0;
    std::size_t last = mapped.size();
    // Trimmed again because dropping control characters can expose new edges. Leading dots would
    // hide the file and a leading "-" can read as an option. "../../etc/passwd" is
    // ".._.._etc_passwd" by now and leaves here as "_.._etc_passwd".
    while (first < last &&
           (is_white_space(mapped[first]) || mapped[first] == U'.' || mapped[first] == U'-')) {
        ++first;
    }
    while (last > first && (is_white_space(mapped[last - 1]) || mapped[last - 1] == U'.')) --last;
    // Names such as "..." or plain blanks have nothing left at this point.
    if (first == last) return kFallbackFileName;

    std::string cleaned;
    for (std::size_t i = first; i < last; ++i) append_utf8(cleaned, mapped[i]);

    // The stem is the text before the last dot, or the whole name without one: "con.txt" has the
    // stem "con" and becomes "_con.txt", while "console.txt" stays as it is.
    const std::size_t dot = cleaned.rfind('.');
    const std::string_view stem =
        std::string_view(cleaned).substr(0, dot == std::string::npos ? cleaned.size() : dot);
    if (is_reserved_device_name(stem)) return "_" + cleaned;
    return cleaned;
}

}  // namespace murmika::transfer
