#pragma once

// Permission overrides of a channel or category as JSON, and their replacement as a whole.

#include <nlohmann/json.hpp>
#include <string>

#include "store/database.hpp"

namespace murmika::channels {

nlohmann::json override_list(store::Database& db, const std::string& scopeKind,
                             const std::string& scopeId);

// Validates {overrides:[...]} (names known, targets that exist in this server, one rule per
// target) and replaces the scope's overrides in one transaction. 400 / 404 leave them unchanged.
void replace_overrides(store::Database& db, const std::string& serverId,
                       const std::string& scopeKind, const std::string& scopeId,
                       const nlohmann::json& body);

}  // namespace murmika::channels
