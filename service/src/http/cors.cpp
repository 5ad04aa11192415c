#include "http/cors.hpp"

#include <algorithm>
#include <cctype>

namespace murmika::http {
namespace {

bool is_loopback_origin(std::string_view origin) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (!origin.starts_with(scheme)) continue;
        auto host = origin.substr(scheme.size());
        for (const std::string_view loopback : {"127.0.0.1", "localhost", "[::1]"}) {
            if (!host.starts_with(loopback)) continue;
            const auto rest = host.substr(loopback.size());
            if (rest.empty()) return true;
            if (rest.front() != ':' || rest.size() < 2) return false;
            return std::all_of(rest.begin() + 1, rest.end(),
                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        }
    }
    return false;
}

// Request headers a page may send. Anything else is not echoed back, so the browser refuses it.
bool is_allowed_request_header(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "authorization" || lower == "content-type" || lower == "x-requested-with" ||
           lower == "x-signalr-user-agent" || lower == "accept" || lower == "accept-language";
}

}  // namespace

bool CorsPolicy::allows(std::string_view origin) const {
    if (origin.empty()) return false;
    if (origin == public_origin_) return true;
    // The desktop host serves the client from its own scheme; Qt reports such documents either
    // with that scheme or as an opaque "null" origin.
    if (origin == "murmika-app://localhost" || origin.starts_with("murmika://") || origin == "null")
        return true;
    return is_loopback_origin(origin);
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::response_headers(
    std::string_view origin) const {
    if (!allows(origin)) return {{"Vary", "Origin"}};
    // The hub client negotiates with credentials included, and the browser refuses the answer
    // unless it allows them; the service sets no cookies, so this grants nothing ambient.
    return {{"Access-Control-Allow-Origin", std::string(origin)},
            {"Access-Control-Allow-Credentials", "true"},
            {"Vary", "Origin"}};
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::preflight_headers(
    std::string_view origin, std::string_view requested_headers) const {
    if (!allows(origin)) return {{"Vary", "Origin"}};
    std::string allowed_headers;
    while (!requested_headers.empty()) {
        const auto comma = requested_headers.find(',');
        auto name = requested_headers.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty() && is_allowed_request_header(name)) {
            if (!allowed_headers.empty()) allowed_headers += ", ";
            allowed_headers += name;
        }
        if (comma == std::string_view::npos) break;
        requested_headers.remove_prefix(comma + 1);
    }
    auto headers = response_headers(origin);
    headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    if (!allowed_headers.empty()) {
        headers.emplace_back("Access-Control-Allow-Headers", allowed_headers);
    }
    headers.emplace_back("Access-Control-Max-Age", "600");
    return headers;
}

}  // namespace murmika::http
