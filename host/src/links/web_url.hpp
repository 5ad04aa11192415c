#pragma once
// Absolute URLs as browsers read them: the http and https addresses the host fetches or hands to
// the browser are parsed and written back in their normalised form (lower-case scheme and host,
// percent-encoded path, default port dropped, root path added), so what the user confirmed in the
// client is exactly what leaves the host.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace murmika::links {

struct WebUrl {
    std::string scheme;  // lower case, without ":"
    // For http and https: the parts below. For any other scheme only `href` is meaningful.
    std::string username;
    std::string password;
    std::string host;                     // lower case; IPv6 addresses in brackets
    std::optional<int> port;              // absent when it is the scheme's default
    std::string path;                     // starts with "/" for http and https
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"
    std::string href;                     // the whole normalised address

    bool is_web() const { return scheme == "http" || scheme == "https"; }
    // Port the connection goes to: the explicit one or the scheme's default.
    int effective_port() const;
};

// Parses an absolute URL. Fails (with a short English cause, for logs) on relative addresses,
// missing or malformed hosts, bad ports and host names the host cannot represent.
Result<WebUrl> parse_web_url(std::string_view input);

}  // namespace murmika::links
