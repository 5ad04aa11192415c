/*
 * Decides whether a fetch may connect to an address. IPv4 addresses are compared with a table of
 * blocked ranges, IPv6 addresses with a set of tests, and an IPv4 address wrapped in IPv6 goes
 * back to the IPv4 table. Callers receive the decision as a function object.
 */
#include "link_previews/address_policy.hpp"

#include <array>
#include <cstdint>

namespace murmika::link_previews {

namespace {

// The base must have no bits set beyond the prefix, or the masked comparison can never match.
struct V4Range {
    std::uint32_t base;
    int prefix;
};

// The size must equal the number of entries: a spare slot would be zeroed, and its empty mask
// would match every address.
constexpr std::array<V4Range, 14> kBlockedV4{{
    {0x00000000, 8},   // "this" network
    {0x0A000000, 8},   // private
    {0x64400000, 10},  // carrier-grade NAT
    {0x7F000000, 8},   // loopback
    {0xA9FE0000, 16},  // link-local (cloud metadata lives here)
    {0xAC100000, 12},  // private
    {0xC0000000, 24},  // protocol assignments
    {0xC0000200, 24},  // documentation
    {0xC0A80000, 16},  // private
    {0xC6120000, 15},  // benchmarking
    {0xC6336400, 24},  // documentation
    {0xCB007100, 24},  // documentation
    {0xE0000000, 4},   // multicast
    {0xF0000000, 4},   // reserved and broadcast
}};

bool public_v4(const boost::asio::ip::address_v4& address) {
    const auto value = address.to_uint();
    for (const auto& range : kBlockedV4) {
        // For prefix 12 the mask is 0xFFF00000, so 0xAC1F0001 becomes 0xAC100000 and is blocked.
        // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined.
        const std::uint32_t mask = range.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - range.prefix);
        if ((value & mask) == range.base) return false;
    }
    return true;
}

bool public_v6(const boost::asio::ip::address_v6& address) {
    // Must come first: the IPv6 tests below would not recognise a private IPv4 address in mapped
    // form.
    if (address.is_v4_mapped()) {
        return public_v4(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address));
    }
    if (address.is_loopback() || address.is_unspecified() || address.is_link_local() ||
        address.is_site_local() || address.is_multicast()) {
        return false;
    }
    const auto bytes = address.to_bytes();
    // Dropping the lowest bit matches both 0xFC and 0xFD.
    if ((bytes[0] & 0xFE) == 0xFC) return false;  // unique local fc00::/7
    if (bytes[0] == 0x20 && bytes[1] == 0x01 && bytes[2] == 0x0D && bytes[3] == 0xB8) {
        return false;  // documentation 2001:db8::/32
    }
    if (bytes[0] == 0x00 && bytes[1] == 0x64 && bytes[2] == 0xFF && bytes[3] == 0x9B) {
        return false;  // NAT64 can reach IPv4 private
    }
    return true;
}

}  // namespace

bool is_public_address(const boost::asio::ip::address& address) {
    return address.is_v4() ? public_v4(address.to_v4()) : public_v6(address.to_v6());
}

AddressPolicy address_policy(bool allow_private_targets) {
    if (allow_private_targets) return [](const boost::asio::ip::address&) { return true; };
    return [](const boost::asio::ip::address& address) { return is_public_address(address); };
}

}  // namespace murmika::link_previews
