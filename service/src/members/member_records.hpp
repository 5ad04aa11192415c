#pragma once

// Server member records: the user's public profile joined with the membership.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace murmika::members {

// Every member of a server, ordered by sort name then user id.
std::vector<nlohmann::json> member_records(store::Database& db, const std::string& server_id);

// One page of the directory after the given position (sort name, user id), at most `limit`.
struct DirectoryRow {
    std::string sort_name;
    nlohmann::json record;
};
std::vector<DirectoryRow> directory_rows(
    store::Database& db, const std::string& server_id,
    const std::optional<std::pair<std::string, std::string>>& after, std::size_t limit);

std::optional<nlohmann::json> member_record(store::Database& db, const std::string& server_id,
                                            const std::string& user_id);

}  // namespace murmika::members
