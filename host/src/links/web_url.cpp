/*
 * Parses an address much as browsers do and rebuilds it in one normalised form. parse_web_url
 * cleans the text, reads the scheme and, for web schemes, splits the rest into authority and tail.
 * Credentials, host, port, path, query and fragment are then checked or encoded by the helpers,
 * which share no state. href is joined last, because it is made from the finished fields.
 */
#include "links/web_url.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <vector>

namespace murmika::links {
namespace {

bool is_ascii_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
char to_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// Takes an unsigned char, because a plain char above 0x7F can be negative and would then pass the
// test.
bool is_c0_or_space(unsigned char c) {
    return c <= 0x20;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = to_lower(c);
    return out;
}

// Answers -1 for anything but a hex digit. A caller with a smaller base must compare the result
// with it, since 'a' gives 10.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-encode sets of the URL standard, as predicates over one byte.
enum class EncodeSet { Fragment, Query, SpecialQuery, Path, Userinfo };

// The percent sign is in none of the sets, so escapes already present survive: "%20" stays "%20"
// and does not become "%2520".
bool needs_encoding(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;  // C0 controls and everything outside ASCII
    const auto in = [c](std::string_view chars) {
        return chars.find(static_cast<char>(c)) != std::string_view::npos;
    };
    switch (set) {
        case EncodeSet::Fragment:
            return in(" \"<>`");
        case EncodeSet::Query:
            return in(" \"#<>");
        case EncodeSet::SpecialQuery:
            return in(" \"#<>'");
        case EncodeSet::Path:
            return in(" \"#<>?`{}");
        case EncodeSet::Userinfo:
            return in(" \"#<>?`{}/:;=@[\\]^|");
    }
    return true;
}

// Works on bytes, not characters, so a UTF-8 "é" (C3 A9) becomes "%C3%A9".
std::string percent_encode(std::string_view text, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (needs_encoding(c, set)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

// Decodes in a single pass, so "%2541" gives "%41". An incomplete or malformed escape such as "%4"
// or "%zz" is copied as it stands.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// One IPv4 part: decimal, 0x-hex or 0-octal, as browsers accept them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int base = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        // A leading zero switches to octal: "010" is 8, and "08" is refused because 8 is no octal
        // digit.
        base = 8;
        part.remove_prefix(1);
    }
    // Only a bare "0x" gets here with nothing left, and it counts as zero.
    if (part.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : part) {
        const int digit = hex_value(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit sum cannot overflow however long the part is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return value;
}

bool ends_in_number(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running up to size() itself closes the last part too, so parts has at least one entry and
    // back() is valid.
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            parts.push_back(host.substr(start, i - start));
            start = i + 1;
        }
    }
    // One trailing dot is allowed: "1.2.3.4." is judged by its "4".
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return parse_ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
           (last[1] == 'x' || last[1] == 'X');
}

Result<std::string> parse_ipv4(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            parts.push_back(host.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    if (parts.size() > 4) return fail("too many IPv4 parts");
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto n = parse_ipv4_number(part);
        if (!n) return fail("malformed IPv4 address");
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return fail("IPv4 part out of range");
    }
    // Two parts leave 8 * (5 - 2) = 24 bits for the last one; four parts leave 8, and a single
    // part has all 32.
    const std::size_t rest_bits = 8 * (5 - numbers.size());
    if (numbers.back() >= (std::uint64_t{1} << rest_bits)) return fail("IPv4 address out of range");
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        // For "127.1" the address starts as 1, then 127 is shifted by 24 bits into the top byte.
        address += numbers[i] << (8 * (3 - i));
    }
    return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) +
           "." + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Returns the host in the one spelling that href will use: bracketed IPv6, dotted IPv4 or a
// lower-case name.
Result<std::string> parse_host(std::string_view raw) {
    if (raw.empty()) return fail("empty host");
    if (raw.front() == '[') {
        if (raw.back() != ']') return fail("unterminated IPv6 address");
        const std::string inner(raw.substr(1, raw.size() - 2));
        std::array<unsigned char, 16> bytes{};
        if (inet_pton(AF_INET6, inner.c_str(), bytes.data()) != 1) {
            return fail("malformed IPv6 address");
        }
        // Printing the parsed bytes back gives equal addresses the same text: "[0:0:0:0:0:0:0:1]"
        // becomes "[::1]".
        std::array<char, INET6_ADDRSTRLEN> text{};
        if (inet_ntop(AF_INET6, bytes.data(), text.data(), text.size()) == nullptr) {
            return fail("malformed IPv6 address");
        }
        return "[" + std::string(text.data()) + "]";
    }
    // Decoding comes before the character check, so an escaped "%2F" is refused just like a plain
    // slash. A percent sign left after decoding is refused too.
    const std::string decoded = percent_decode(raw);
    for (char ch : decoded) {
        const auto c = static_cast<unsigned char>(ch);
        // International names would need IDNA mapping; the host does not carry those tables.
        if (c >= 0x80) return fail("non-ASCII host names are not supported");
        if (c <= 0x20 || c == 0x7F ||
            std::string_view("#%/:<>?@[\\]^|").find(ch) != std::string_view::npos) {
            return fail("forbidden character in host");
        }
    }
    const std::string host = lower(decoded);
    // This needs the lower-cased, decoded host, so that an address written with escapes is still
    // recognised as one.
    if (ends_in_number(host)) return parse_ipv4(host);
    return host;
}

// Schemes other than https count as port 80.
int default_port(std::string_view scheme) {
    return scheme == "https" ? 443 : 80;
}

// Resolves "." and ".." segments (also in their percent-encoded spellings).
std::string normalise_path(std::string_view raw) {
    // The segments kept so far act as a stack: "/a/b/../c" pushes a and b, drops b and pushes c,
    // giving "/a/c".
    std::vector<std::string> segments;
    std::size_t start = 0;
    if (!raw.empty() && raw.front() == '/') start = 1;
    bool trailing_slash_needed = false;
    while (true) {
        const std::size_t end = raw.find('/', start);
        const std::string_view segment =
            raw.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::string folded = lower(segment);
        const bool last = end == std::string_view::npos;
        if (folded == ".." || folded == ".%2e" || folded == "%2e." || folded == "%2e%2e") {
            // At the root there is nothing to drop, so extra ".." segments are ignored.
            if (!segments.empty()) segments.pop_back();
            // A dot segment at the very end leaves a directory: "/a/b/.." becomes "/a/".
            trailing_slash_needed = last;
        } else if (folded == "." || folded == "%2e") {
            trailing_slash_needed = last;
        } else {
            // An empty segment is kept as well, which preserves double slashes and the final slash
            // of "/a/".
            segments.push_back(percent_encode(segment, EncodeSet::Path));
            trailing_slash_needed = false;
        }
        if (last) break;
        start = end + 1;
    }
    std::string out;
    for (const auto& segment : segments) out += "/" + segment;
    if (trailing_slash_needed || out.empty()) out += "/";
    return out;
}

// Trims control characters and spaces at both ends, and removes tabs and line breaks inside the
// text too, so a scheme split by a newline is read as one word.
std::string strip_and_clean(std::string_view input) {
    std::size_t begin = 0;
    std::size_t end = input.size();
    while (begin < end && is_c0_or_space(static_cast<unsigned char>(input[begin]))) ++begin;
    while (end > begin && is_c0_or_space(static_cast<unsigned char>(input[end - 1]))) --end;
    std::string out;
    for (char c : input.substr(begin, end - begin)) {
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

}  // namespace

int WebUrl::effective_port() const {
    // port is empty when the address named none or named its scheme's default, so the default is
    // filled in here.
    return port.value_or(default_port(scheme));
}

// Fails on text without a scheme, a bad host or a bad port; path, query and fragment are encoded
// rather than refused.
Result<WebUrl> parse_web_url(std::string_view input) {
    const std::string text = strip_and_clean(input);
    std::size_t colon = text.find(':');
    // The first character must be a letter; the loop below then checks the others up to the colon.
    if (colon == std::string::npos || colon == 0 || !is_ascii_alpha(text[0])) {
        return fail("not an absolute URL");
    }
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') {
            return fail("not an absolute URL");
        }
    }
    WebUrl url;
    url.scheme = lower(std::string_view(text).substr(0, colon));
    std::string_view rest = std::string_view(text).substr(colon + 1);

    if (!url.is_web()) {
        // Only the scheme matters for addresses the host never fetches; keep the rest as given.
        url.href = url.scheme + ":" + std::string(rest);
        return url;
    }

    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    // Leading slashes and backslashes are already gone, so "https:example.com" and
    // "https:\\example.com" reach the same host.
    const std::size_t authority_end = rest.find_first_of("/\\?#");
    std::string_view authority = rest.substr(0, authority_end);
    std::string_view tail =
        authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);

    // The last "@" ends the credentials, so in "a@b@host" the host is "host" and the user name is
    // "a%40b".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const std::size_t split = userinfo.find(':');
        // Only the first colon separates name and password; later ones belong to the password and
        // are encoded.
        url.username = percent_encode(userinfo.substr(0, split), EncodeSet::Userinfo);
        if (split != std::string_view::npos) {
            url.password = percent_encode(userinfo.substr(split + 1), EncodeSet::Userinfo);
        }
        authority.remove_prefix(at + 1);
    }

    std::string_view host_part = authority;
    std::string_view port_part;
    const std::size_t bracket = authority.rfind(']');
    const std::size_t port_colon = authority.rfind(':');
    // A colon inside brackets is part of an IPv6 address. In "[::1]:8080" the last colon follows
    // the bracket and starts the port; in "[::1]" it does not.
    if (port_colon != std::string_view::npos &&
        (bracket == std::string_view::npos || port_colon > bracket)) {
        host_part = authority.substr(0, port_colon);
        port_part = authority.substr(port_colon + 1);
    }
    auto host = parse_host(host_part);
    if (!host) return fail(host.error());
    url.host = std::move(*host);

    // A colon with nothing after it is accepted and means no port.
    if (!port_part.empty()) {
        long value = 0;
        for (char c : port_part) {
            if (!is_ascii_digit(c)) return fail("malformed port");
            value = value * 10 + (c - '0');
            if (value > 65535) return fail("port out of range");
        }
        if (value != default_port(url.scheme)) url.port = static_cast<int>(value);
    }

    std::string path_text;
    const std::size_t path_end = tail.find_first_of("?#");
    // Backslashes turn into slashes only in the path, before dot segments are resolved; query and
    // fragment keep theirs.
    for (char c : tail.substr(0, path_end)) path_text += (c == '\\') ? '/' : c;
    url.path = normalise_path(path_text);
    if (path_end != std::string_view::npos) {
        std::string_view after = tail.substr(path_end);
        // The query ends at the first "#", while a "?" after that "#" belongs to the fragment.
        if (after.front() == '?') {
            const std::size_t hash = after.find('#');
            url.query = percent_encode(
                after.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1),
                EncodeSet::SpecialQuery);
            after = hash == std::string_view::npos ? std::string_view{} : after.substr(hash);
        }
        if (!after.empty() && after.front() == '#') {
            url.fragment = percent_encode(after.substr(1), EncodeSet::Fragment);
        }
    }

    url.href = url.scheme + "://";
    if (!url.username.empty() || !url.password.empty()) {
        url.href += url.username;
        // The colon is written only with a password, so "user:@host" comes out as "user@host".
        if (!url.password.empty()) url.href += ":" + url.password;
        url.href += "@";
    }
    url.href += url.host;
    if (url.port) url.href += ":" + std::to_string(*url.port);
    url.href += url.path;
    // This tests for presence, not content: an address ending in a bare "?" has an empty query and
    // keeps its question mark.
    if (url.query) url.href += "?" + *url.query;
    if (url.fragment) url.href += "#" + *url.fragment;
    return url;
}

}  // namespace murmika::links
