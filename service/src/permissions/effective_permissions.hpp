#pragma once

#include <string>
#include <vector>

#include "permissions/permission.hpp"

namespace murmika::permissions {

enum class OverrideTarget { Everyone, Role, Member };

// One allow/deny rule on a category or channel.
struct PermissionOverride {
    OverrideTarget target = OverrideTarget::Everyone;
    std::string role_id;  // set when target is Role
    std::string user_id;  // set when target is Member
    PermissionSet allow;
    PermissionSet deny;
};

// What the computation needs to know about one member of one server.
struct MemberGrant {
    std::string user_id;
    bool is_owner = false;
    // Permissions of the server's default role, which every member holds.
    PermissionSet default_role;
    // The member's other roles: id and permissions.
    struct Role {
        std::string id;
        PermissionSet permissions;
    };
    std::vector<Role> roles;
};

// Server-wide permissions: the owner and Administrator hold all; otherwise the union of the
// default role and every role of the member.
PermissionSet server_permissions(const MemberGrant& member);

// Permissions in a channel: server permissions, then the category's overrides, then the
// channel's. At each level the Everyone rule applies first, then all role rules together, then
// the member's own rule; within each step deny is removed before allow is added, so an allow at
// the same step wins. Owner and Administrator hold all regardless of overrides.
PermissionSet channel_permissions(const MemberGrant& member,
                                  const std::vector<PermissionOverride>& category_overrides,
                                  const std::vector<PermissionOverride>& channel_overrides);

}  // namespace murmika::permissions
