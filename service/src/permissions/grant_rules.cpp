/*
 * Works out which permissions a change touches that the editor does not hold. Roles compare two
 * sets directly; rule lists are first paired up by target, then compared bit by bit.
 */
#include "permissions/grant_rules.hpp"

#include <map>
#include <string>
#include <utility>

namespace murmika::permissions {
namespace {

// The prefix keeps a role and a member with the same id apart.
std::string target_key(const PermissionOverride& o) {
    switch (o.target) {
        case OverrideTarget::Everyone:
            return "everyone";
        case OverrideTarget::Role:
            return "role:" + o.role_id;
        case OverrideTarget::Member:
            return "member:" + o.user_id;
    }
    return {};
}

std::uint64_t changed_bits(const PermissionOverride& a, const PermissionOverride& b) {
    return (a.allow.bits() ^ b.allow.bits()) | (a.deny.bits() ^ b.deny.bits());
}

}  // namespace

PermissionSet granted_beyond(PermissionSet held, PermissionSet before, PermissionSet after) {
    // Only additions count: going from {KickMembers} to {KickMembers, Speak} leaves {Speak}, which
    // must be held.
    return after.remove(before).remove(held);
}

PermissionSet overrides_beyond(PermissionSet held, const std::vector<PermissionOverride>& before,
                               const std::vector<PermissionOverride>& after) {
    std::map<std::string, std::pair<PermissionOverride, PermissionOverride>> by_target;
    for (const auto& o : before) by_target[target_key(o)].first = o;
    for (const auto& o : after) by_target[target_key(o)].second = o;
    std::uint64_t changed = 0;
    // A target found in one list only is compared with a default-constructed rule, so adding or
    // dropping a rule counts its bits.
    for (const auto& [key, pair] : by_target) changed |= changed_bits(pair.first, pair.second);
    return PermissionSet(changed).remove(held);
}

}  // namespace murmika::permissions
