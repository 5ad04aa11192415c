#pragma once

// Who may hand out which permission. Whoever edits a role, the default role, a member's roles
// or a channel's rules may only pass on permissions they hold themselves; otherwise a member
// with ManageRoles alone could give herself Administrator. The owner and Administrators hold
// every permission, so the rule never limits them.

#include "permissions/effective_permissions.hpp"

namespace murmika::permissions {

// The permissions `after` adds to `before` that `held` lacks; empty when the change is allowed.
PermissionSet granted_beyond(PermissionSet held, PermissionSet before, PermissionSet after);

// The permissions whose allow or deny changes for some target between two rule lists, and that
// `held` lacks. Lifting a deny grants as much as adding an allow, and denying what one cannot
// use is no one's call either, so both directions count.
PermissionSet overrides_beyond(PermissionSet held, const std::vector<PermissionOverride>& before,
                               const std::vector<PermissionOverride>& after);

}  // namespace murmika::permissions
