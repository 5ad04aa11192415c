#pragma once

// Creating, listing and reading a user's notifications, and telling their connections.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "servers/community_context.hpp"

namespace murmika::notifications {

struct NewNotification {
    std::string user_id;  // who receives it
    std::string type;     // "user_tagged", "role_tagged", "reply_received", "message_reacted", ...
    std::string title;
    std::string body;
    std::optional<std::string> server_id;
    std::optional<std::string> channel_id;
    std::optional<std::string> message_id;
    std::optional<std::string> actor_id;
    std::optional<std::string> conversation_id = {};  // message_id then names its message
    std::optional<std::string> friendship_id = {};
};

// Stores it and pushes "NotificationCreated" and "NotificationCountsUpdated" to the receiver.
void notify(servers::CommunityContext& c, const NewNotification& notification);

nlohmann::json notification_list(store::Database& db, const std::string& user_id);
std::int64_t unread_count(store::Database& db, const std::string& user_id);
nlohmann::json channel_tag_counts(store::Database& db, const std::string& user_id);
nlohmann::json counts_payload(store::Database& db, const std::string& user_id);

// Pushes the current counts to the user's connections.
void publish_counts(servers::CommunityContext& c, const std::string& user_id);

}  // namespace murmika::notifications
