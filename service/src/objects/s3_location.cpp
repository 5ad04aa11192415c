#include "objects/s3_location.hpp"

#include <algorithm>
#include <cctype>

namespace murmika::objects {
namespace {

// Percent-decoding of a query value; nullopt for a broken escape.
std::optional<std::string> decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits are checked before std::stoi, which would throw on other text. "%2F" becomes
        // '/', while "%2" at the end or "%G1" is refused.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            return std::nullopt;
        }
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

// S3's bucket naming rules, which also keep the name safe in a path and a host.
bool valid_bucket(std::string_view name) {
    // The length test comes first, so front() and back() are never called on an empty name.
    return name.size() >= 3 && name.size() <= 63 &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) {
                           return std::islower(c) || std::isdigit(c) || c == '-' || c == '.';
                       }) &&
           std::isalnum(static_cast<unsigned char>(name.front())) &&
           std::isalnum(static_cast<unsigned char>(name.back()));
}

// Leaving out '/', '?' and '@' rules out a path, a query and user information; colons and brackets
// allow ports and IPv6 addresses.
bool valid_host(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
    });
}

ParsedLocation fail(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

}  // namespace

ParsedLocation parse_s3_location(std::string_view url) {
    constexpr std::string_view kScheme = "s3://";
    if (!url.starts_with(kScheme)) return fail("the object store must be an s3:// URL");
    url.remove_prefix(kScheme.size());
    const auto question = url.find('?');
    S3Location location;
    location.bucket = std::string(url.substr(0, question));
    if (!valid_bucket(location.bucket)) return fail("the bucket name is not valid");
    auto query = question == std::string_view::npos ? std::string_view() : url.substr(question + 1);
    // Splitting happens before decoding, so an escaped "%26" inside a value does not end it. When
    // a parameter is repeated, the last value stays.
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos) return fail("the object store URL has a bare parameter");
        const auto value = decode(pair.substr(eq + 1));
        if (!value) return fail("the object store URL has a broken escape");
        const auto name = pair.substr(0, eq);
        if (name == "endpoint") {
            location.endpoint = *value;
        } else if (name == "region") {
            location.region = *value;
        } else {
            return fail("unknown object store parameter: " + std::string(name));
        }
    }
    while (!location.endpoint.empty() && location.endpoint.back() == '/') {
        location.endpoint.pop_back();
    }
    std::string_view endpoint = location.endpoint;
    if (endpoint.starts_with("http://")) {
        endpoint.remove_prefix(7);
    } else if (endpoint.starts_with("https://")) {
        endpoint.remove_prefix(8);
    } else {
        return fail("the object store needs endpoint=http(s)://HOST[:PORT]");
    }
    if (!valid_host(endpoint)) return fail("the object store endpoint is not a plain host");
    location.host = std::string(endpoint);
    // The region becomes one part of the slash-separated signing scope, so it may not contain a
    // slash. An explicit "region=" replaces the default with nothing and is refused.
    if (location.region.empty() ||
        !std::all_of(location.region.begin(), location.region.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-'; })) {
        return fail("the region is not valid");
    }
    return {location, {}};
}

}  // namespace murmika::objects
