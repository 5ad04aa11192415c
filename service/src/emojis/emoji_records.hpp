#pragma once

// Custom emoji rows and their JSON records as the client reads them:
// {id, name, imageUrl, isAnimated, isExternal, sourceServerName}. An emoji is "external" when it
// is offered somewhere other than its own server; it then names the server it comes from.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "servers/server_access.hpp"
#include "store/database.hpp"

namespace murmika::emojis {

struct EmojiRow {
    std::string id;
    std::string server_id;
    std::string name;
    std::string object_key;
    std::string image_url;
    bool is_animated = false;
};

std::optional<EmojiRow> find_emoji(store::Database& db, const std::string& emoji_id);

// An emoji of this server, or 404 "moderation.emoji_not_found".
EmojiRow require_server_emoji(store::Database& db, const std::string& server_id,
                              const std::string& emoji_id);

std::int64_t emoji_count(store::Database& db, const std::string& server_id);

// sourceServerName present marks the record external.
nlohmann::json emoji_record(const EmojiRow& emoji,
                            const std::optional<std::string>& source_server_name = std::nullopt);

// What a member sees in a server: its own emoji by name, then (with UseExternalEmoji) the emoji
// of the member's other servers, by server name and emoji name.
nlohmann::json server_emoji_list(store::Database& db, const servers::MemberAccess& access);

// Every emoji of every server the user belongs to, each marked external with its server's name
// (outside a server, every custom emoji comes from somewhere else).
nlohmann::json user_emoji_list(store::Database& db, const std::string& user_id);

}  // namespace murmika::emojis
