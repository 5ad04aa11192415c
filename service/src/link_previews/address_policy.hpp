#pragma once

// Which network addresses a server-side fetch may connect to. Pages named by users must never
// reach the service's own machine or its private network (request forgery), so by default only
// public unicast addresses pass.

#include <boost/asio/ip/address.hpp>
#include <functional>

namespace murmika::link_previews {

using AddressPolicy = std::function<bool(const boost::asio::ip::address&)>;

// Public unicast: not loopback, private, link-local, carrier-grade NAT, unspecified, multicast,
// broadcast, documentation or unique-local (IPv4-mapped IPv6 is judged as its IPv4 address).
bool is_public_address(const boost::asio::ip::address& address);

// The service's policy: public addresses only, or everything when local development allows it.
AddressPolicy address_policy(bool allow_private_targets);

}  // namespace murmika::link_previews
