/*
 * Translates between permission sets and names. The enum value serves as both bit position and
 * index into kPermissionNames, so the two must keep the same order.
 */
#include "permissions/permission.hpp"

namespace murmika::permissions {

std::vector<std::string> PermissionSet::names() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kPermissionCount; ++i) {
        if (has(static_cast<Permission>(i))) out.emplace_back(kPermissionNames[i]);
    }
    return out;
}

std::optional<Permission> permission_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kPermissionCount; ++i) {
        if (kPermissionNames[i] == name) return static_cast<Permission>(i);
    }
    return std::nullopt;
}

std::optional<PermissionSet> permission_set_from_names(const std::vector<std::string>& names) {
    PermissionSet set;
    // Repeated names are harmless because bits are merged, and an empty list gives an empty set,
    // not nullopt.
    for (const auto& name : names) {
        const auto p = permission_from_name(name);
        if (!p) return std::nullopt;
        set.add(PermissionSet{*p});
    }
    return set;
}

}  // namespace murmika::permissions
