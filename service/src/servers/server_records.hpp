#pragma once

// The JSON records of servers and their structure, exactly as the client reads them.

#include <nlohmann/json.hpp>

#include "servers/server_access.hpp"

namespace murmika::servers {

nlohmann::json server_record(store::Database& db, const MemberAccess& access);
nlohmann::json channel_record(const ChannelRow& channel, const permissions::PermissionSet& perms);
std::int64_t member_count(store::Database& db, const std::string& server_id);

// Optional text as JSON: null when absent.
inline nlohmann::json optional_json(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace murmika::servers
