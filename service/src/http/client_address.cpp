/*
 * Turns the peer and forwarded texts into one normal form of IP address before comparing or
 * printing them. parse applies that form to every text, and contains applies it again because its
 * callers pass an address directly.
 */
#include "http/client_address.hpp"

#include <algorithm>

namespace murmika::http {
namespace {

namespace ip = boost::asio::ip;

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// IPv4 clients reached over a dual-stack socket show up as ::ffff:a.b.c.d; one client, one key.
ip::address plain(const ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    }
    return address;
}

std::optional<ip::address> parse(std::string_view text) {
    boost::system::error_code ec;
    const auto address = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    return plain(address);
}

}  // namespace

bool TrustedProxies::add(std::string_view text) {
    const auto address = parse(trim(text));
    if (!address) return false;
    addresses_.push_back(*address);
    return true;
}

bool TrustedProxies::contains(const ip::address& address) const {
    return std::find(addresses_.begin(), addresses_.end(), plain(address)) != addresses_.end();
}

std::string client_address(std::string_view peer, std::string_view forwarded_for,
                           const TrustedProxies& trusted) {
    const auto peer_address = parse(peer);
    // A peer that is not an IP address is returned unchanged, and the header is ignored.
    if (!peer_address) return std::string(peer);
    if (trusted.empty() || !trusted.contains(*peer_address)) return peer_address->to_string();
    const auto comma = forwarded_for.rfind(',');
    const auto last =
        trim(comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1));
    if (const auto client = parse(last)) return client->to_string();
    return peer_address->to_string();
}

}  // namespace murmika::http
