#pragma once

// Server invites as stored: reading them by id, code or server, creating one, and the record the
// client reads.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace murmika::invites {

struct InviteRow {
    std::string id;
    std::string code;
    std::string server_id;
    std::string creator_name;
    std::string created_at;
    std::optional<std::string> expires_at;
    std::optional<std::int64_t> max_uses;
    std::int64_t use_count = 0;
};

std::optional<InviteRow> find_invite(store::Database& db, const std::string& invite_id);
std::optional<InviteRow> find_invite_by_code(store::Database& db, const std::string& code);
// Newest first.
std::vector<InviteRow> server_invites(store::Database& db, const std::string& server_id);

// A new invite with a fresh code; no expiry and no use limit when they are absent.
InviteRow insert_invite(store::Database& db, const std::string& server_id,
                        const std::string& creator_id, const std::optional<std::string>& expires_at,
                        const std::optional<std::int64_t>& max_uses);

nlohmann::json invite_record(const InviteRow& invite);

bool expired(const InviteRow& invite);
bool used_up(const InviteRow& invite);

// A fresh invite code: 10 characters of an unambiguous alphabet (URL-safe).
std::string new_invite_code();

}  // namespace murmika::invites
