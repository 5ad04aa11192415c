/*
 * Replaces the segment after /api/invites/ and keeps what follows, so /api/invites/abc/join is
 * logged as /api/invites/[redacted]/join, while other paths pass through unchanged.
 */
#include "http/loggable_path.hpp"

namespace murmika::http {

std::string loggable_path(std::string_view path) {
    constexpr std::string_view kInvites = "/api/invites/";
    if (!path.starts_with(kInvites)) return std::string(path);
    const auto rest = path.substr(kInvites.size());
    const auto slash = rest.find('/');
    return std::string(kInvites) + "[redacted]" +
           (slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash)));
}

}  // namespace murmika::http
