/*
 * Checks a node name and builds a default one from host name and port that passes the same check.
 */
#include "node/node_id.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>

namespace murmika::node {
namespace {

constexpr std::size_t kMaxLength = 64;

bool allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == ':' || c == '-';
}

}  // namespace

bool is_valid_node_id(std::string_view id) {
    return !id.empty() && id.size() <= kMaxLength && std::all_of(id.begin(), id.end(), allowed);
}

std::string default_node_id(std::uint16_t port) {
    std::array<char, HOST_NAME_MAX + 1> name{};
    std::string host;
    // The last byte of the zeroed buffer is held back, so the name ends in a null even when it is
    // cut short.
    if (::gethostname(name.data(), name.size() - 1) == 0) {
        for (const char c : std::string_view(name.data())) {
            if (allowed(c) && c != ':') host += c;
        }
    }
    if (host.empty()) host = "node";
    const auto suffix = ":" + std::to_string(port);
    // The host is cut, not the port: for 8080 the suffix takes 5 characters, leaving 59 for the
    // host.
    host.resize(std::min(host.size(), kMaxLength - suffix.size()));
    return host + suffix;
}

}  // namespace murmika::node
