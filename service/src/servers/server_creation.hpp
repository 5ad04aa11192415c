#pragma once

#include <string>

#include "store/database.hpp"

namespace murmika::servers {

struct CreatedServer {
    std::string server_id;
    std::string default_role_id;
    std::string text_category_id;
    std::string voice_category_id;
    std::string general_channel_id;
    std::string voice_channel_id;
};

// A new server owned by `owner_id` with the default role every member holds, a text category
// with "general" and a voice category with "General". One transaction: all or nothing.
CreatedServer create_server(store::Database& db, const std::string& owner_id,
                            const std::string& name);

// Adds a member (no roles beyond the default one). Does nothing if already a member.
void add_member(store::Database& db, const std::string& server_id, const std::string& user_id);

// Next at the end of the server's layout. Inside a transaction, so that two writers never take
// one position: each holds the server's layout scope until it commits.
std::string add_category(store::Database& db, const std::string& server_id,
                         const std::string& name);
std::string add_channel(store::Database& db, const std::string& server_id,
                        const std::optional<std::string>& category_id, const std::string& name,
                        const std::string& type, const std::optional<std::string>& topic);

}  // namespace murmika::servers
