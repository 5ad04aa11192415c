/*
 * Turns the service's origins into a list of content-security directives and then into text for a
 * meta element. Each origin is cut into host and port, its own scheme is dropped, and it is
 * written again as https and, for connections, wss sources. The caller picks the variant from the
 * web origin first, passes it to the builder and renders the result; nothing is kept between these
 * calls.
 */
#include "app/content_security_policy.hpp"

#include <algorithm>
#include <cctype>

namespace murmika::app {

namespace {

struct OriginParts {
    std::string host;
    std::string port;  // empty when absent
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

OriginParts split_origin(const std::string& origin) {
    std::string rest = origin;
    if (const auto scheme_end = rest.find("://"); scheme_end != std::string::npos) {
        rest = rest.substr(scheme_end + 3);
    }
    if (const auto path = rest.find_first_of("/?#"); path != std::string::npos) {
        rest = rest.substr(0, path);
    }
    // The path is already gone here, so an '@' inside a path or query cannot be mistaken for the
    // end of a user part.
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    OriginParts parts;
    if (!rest.empty() && rest.front() == '[') {  // IPv6 literal
        const auto close = rest.find(']');
        // The brackets stay part of the host, which is_loopback_host and is_ip_literal rely on.
        // Without a closing bracket, npos + 1 wraps to 0, the host comes out empty and
        // add_origin_sources adds nothing for it.
        parts.host = rest.substr(0, close + 1);
        if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':') {
            parts.port = rest.substr(close + 2);
        }
    } else if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        parts.host = rest.substr(0, colon);
        parts.port = rest.substr(colon + 1);
    } else {
        parts.host = rest;
    }
    parts.host = lower(parts.host);
    return parts;
}

// Expects a lowercased host, as split_origin returns it. The suffix ".localhost" is 10 characters
// long, so the size test demands at least one character before it: "app.localhost" counts,
// ".localhost" alone does not.
bool is_loopback_host(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0 ||
           (host.size() > 10 && host.substr(host.size() - 10) == ".localhost");
}

// Decides whether a wildcard subdomain makes sense; "*.127.0.0.1" would not. The emptiness test is
// needed because all_of is true for an empty range.
bool is_ip_literal(const std::string& host) {
    if (!host.empty() && host.front() == '[') return true;
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
}

// "scheme://host[:port]" and, for a named host, "scheme://*.host[:port]".
void add_origin_sources(std::vector<std::string>& out, const std::string& origin,
                        const std::string& scheme) {
    const auto parts = split_origin(origin);
    if (parts.host.empty()) return;
    const auto port = parts.port.empty() ? std::string() : ":" + parts.port;
    auto add = [&out](std::string source) {
        // Other origins may repeat the web origin, so a source already in the list is skipped and
        // the first one keeps its place.
        if (std::find(out.begin(), out.end(), source) == out.end()) out.push_back(source);
    };
    add(scheme + "://" + parts.host + port);
    if (!is_ip_literal(parts.host) && parts.host != "localhost") {
        add(scheme + "://*." + parts.host + port);
    }
}

void add_service_sources(std::vector<std::string>& out, const PolicySources& sources,
                         const std::string& scheme) {
    add_origin_sources(out, sources.web_origin, scheme);
    for (const auto& origin : sources.other_origins) add_origin_sources(out, origin, scheme);
}

void add_loopback_any_port(std::vector<std::string>& out,
                           std::initializer_list<const char*> schemes) {
    for (const char* scheme : schemes) {
        for (const char* host : {"localhost", "127.0.0.1"}) {
            // A port of "*" matches any port in a policy source, so local servers need not be
            // listed one by one.
            out.push_back(std::string(scheme) + "://" + host + ":*");
        }
    }
}

}  // namespace

PolicyVariant policy_variant_for(const std::string& web_origin) {
    return is_loopback_host(split_origin(web_origin).host) ? PolicyVariant::development
                                                           : PolicyVariant::production;
}

std::vector<PolicyDirective> build_content_security_policy(const PolicySources& sources,
                                                           PolicyVariant variant) {
    const bool development = variant == PolicyVariant::development;
    // The base list is taken by value, so each directive extends its own copy. With connect set,
    // the socket schemes are added beside the http ones.
    auto with_service = [&](std::vector<std::string> base, bool connect) {
        add_service_sources(base, sources, "https");
        if (connect) add_service_sources(base, sources, "wss");
        if (development) {
            add_loopback_any_port(base, {"http", "https"});
            if (connect) add_loopback_any_port(base, {"ws", "wss"});
        }
        return base;
    };

    const auto& asset = sources.local_asset_source;
    std::vector<PolicyDirective> policy;
    // Fetch directives that have no entry of their own, such as frame-src, fall back to this one
    // in the browser.
    policy.emplace_back("default-src", std::vector<std::string>{"'self'", asset, "data:", "blob:"});
    policy.emplace_back("base-uri", std::vector<std::string>{"'self'"});
    policy.emplace_back("form-action", std::vector<std::string>{"'self'"});
    policy.emplace_back("object-src", std::vector<std::string>{"'none'"});
    policy.emplace_back("frame-ancestors", std::vector<std::string>{"'none'"});
    const auto image_sources = with_service({"'self'", asset, "data:", "blob:"}, false);
    policy.emplace_back("img-src", image_sources);
    policy.emplace_back("media-src", image_sources);
    policy.emplace_back("font-src", with_service({"'self'", "data:"}, false));
    policy.emplace_back("style-src", std::vector<std::string>{"'self'", "'unsafe-inline'"});
    // Scripts do not go through with_service: the service's origins may supply images, media,
    // fonts and connections, but no script.
    std::vector<std::string> scripts{"'self'", "'wasm-unsafe-eval'"};
    if (development) scripts.push_back("'unsafe-eval'");
    policy.emplace_back("script-src", scripts);
    policy.emplace_back("worker-src", std::vector<std::string>{"'self'", "blob:"});
    std::vector<std::string> connect{"'self'"};
    // The bridge's sources belong to connect-src; without them the policy would block the page's
    // connection to the host.
    connect.insert(connect.end(), sources.channel_sources.begin(), sources.channel_sources.end());
    policy.emplace_back("connect-src", with_service(connect, true));
    return policy;
}

std::string render_policy_for_meta(const std::vector<PolicyDirective>& policy) {
    std::string text;
    for (const auto& [directive, values] : policy) {
        // Skipped before the separator is written, so no empty directive is left between two
        // semicolons.
        if (directive == "frame-ancestors") continue;
        if (!text.empty()) text += "; ";
        text += directive;
        for (const auto& value : values) text += " " + value;
    }
    return text;
}

}  // namespace murmika::app
