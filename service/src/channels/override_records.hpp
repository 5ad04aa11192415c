#pragma once

// Permission overrides of a channel or category as JSON, and their replacement as a whole.

#include <nlohmann/json.hpp>
#include <string>

#include "permissions/permission.hpp"
#include "store/database.hpp"

namespace murmika::channels {

nlohmann::json override_list(store::Database& db, const std::string& scope_kind,
                             const std::string& scope_id);

// Validates {overrides:[...]} (names known, targets that exist in this server, one rule per
// target) and replaces the scope's overrides in one transaction. Only permissions in `held` (the
// caller's own there) may change for any target: 403 otherwise. 400 / 403 / 404 leave the rules
// unchanged.
void replace_overrides(store::Database& db, const std::string& server_id,
                       const std::string& scope_kind, const std::string& scope_id,
                       permissions::PermissionSet held, const nlohmann::json& body);

}  // namespace murmika::channels
