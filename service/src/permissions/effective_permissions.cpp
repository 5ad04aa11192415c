/*
 * Works out what a member may do, first across a server and then in one channel. The channel
 * result starts from the server set and goes through apply_level() twice, category before channel,
 * so a channel rule can reverse a category rule.
 */
#include "permissions/effective_permissions.hpp"

#include <algorithm>

namespace murmika::permissions {
namespace {

bool holds_role(const MemberGrant& member, const std::string& role_id) {
    return std::any_of(member.roles.begin(), member.roles.end(),
                       [&](const MemberGrant::Role& r) { return r.id == role_id; });
}

void apply_level(const MemberGrant& member, const std::vector<PermissionOverride>& overrides,
                 PermissionSet& perms) {
    // Role rules are collected and applied after the loop, so list order does not matter: if one
    // role denies a permission and another allows it, it is allowed.
    PermissionSet role_allow;
    PermissionSet role_deny;
    for (const auto& o : overrides) {
        if (o.target == OverrideTarget::Everyone) {
            perms.remove(o.deny).add(o.allow);
        } else if (o.target == OverrideTarget::Role && holds_role(member, o.role_id)) {
            role_allow.add(o.allow);
            role_deny.add(o.deny);
        }
    }
    perms.remove(role_deny).add(role_allow);
    // A second pass lets the member's own rule override role rules listed after it.
    for (const auto& o : overrides) {
        if (o.target == OverrideTarget::Member && o.user_id == member.user_id) {
            perms.remove(o.deny).add(o.allow);
        }
    }
}

}  // namespace

PermissionSet server_permissions(const MemberGrant& member) {
    if (member.is_owner) return PermissionSet::all();
    PermissionSet perms = member.default_role;
    for (const auto& role : member.roles) perms.add(role.permissions);
    // Tested on the union, so Administrator counts whichever role grants it, the default one
    // included.
    if (perms.has(Permission::Administrator)) return PermissionSet::all();
    return perms;
}

PermissionSet channel_permissions(const MemberGrant& member,
                                  const std::vector<PermissionOverride>& category_overrides,
                                  const std::vector<PermissionOverride>& channel_overrides) {
    PermissionSet perms = server_permissions(member);
    if (perms.has(Permission::Administrator)) return perms;
    apply_level(member, category_overrides, perms);
    apply_level(member, channel_overrides, perms);
    return perms;
}

}  // namespace murmika::permissions
