#pragma once

// The server's moderation log and ban list as stored rows and as the records the client reads.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace murmika::members {

struct ModerationEntry {
    std::string server_id;
    std::string action_type;  // "timeout", "timeout_cleared", "ban", "ban_lifted", "kick", ...
    std::string actor_id;
    std::string target_id;
    std::optional<std::string> reason;
};

void record_moderation(store::Database& db, const ModerationEntry& entry);

// The newest entries first, at most `limit`.
nlohmann::json moderation_log_records(store::Database& db, const std::string& server_id,
                                      std::size_t limit);

// Every ban of the server, the newest first.
nlohmann::json ban_records(store::Database& db, const std::string& server_id);

}  // namespace murmika::members
