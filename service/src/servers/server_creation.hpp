#pragma once

#include <string>

#include "store/database.hpp"

namespace murmika::servers {

struct CreatedServer {
    std::string serverId;
    std::string defaultRoleId;
    std::string textCategoryId;
    std::string voiceCategoryId;
    std::string generalChannelId;
    std::string voiceChannelId;
};

// A new server owned by `ownerId` with the default role every member holds, a text category
// with "general" and a voice category with "General". One transaction: all or nothing.
CreatedServer create_server(store::Database& db, const std::string& ownerId,
                            const std::string& name);

// Adds a member (no roles beyond the default one). Does nothing if already a member.
void add_member(store::Database& db, const std::string& serverId, const std::string& userId);

// Next at the end of the server's layout. Inside a transaction, so that two writers never take
// one position: each holds the server's layout scope until it commits.
std::string add_category(store::Database& db, const std::string& serverId, const std::string& name);
std::string add_channel(store::Database& db, const std::string& serverId,
                        const std::optional<std::string>& categoryId, const std::string& name,
                        const std::string& type, const std::optional<std::string>& topic);

}  // namespace murmika::servers
