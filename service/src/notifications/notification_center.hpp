#pragma once

// Creating, listing and reading a user's notifications, and telling their connections.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "servers/community_context.hpp"

namespace murmika::notifications {

struct NewNotification {
    std::string userId;  // who receives it
    std::string type;    // "user_tagged", "role_tagged", "reply_received", "message_reacted", ...
    std::string title;
    std::string body;
    std::optional<std::string> serverId;
    std::optional<std::string> channelId;
    std::optional<std::string> message_id;
    std::optional<std::string> actorId;
    std::optional<std::string> conversationId = {};  // messageId then names its message
    std::optional<std::string> friendship_id = {};
};

// Stores it and pushes "NotificationCreated" and "NotificationCountsUpdated" to the receiver.
void notify(servers::CommunityContext& c, const NewNotification& notification);

nlohmann::json notification_list(store::Database& db, const std::string& userId);
std::int64_t unread_count(store::Database& db, const std::string& userId);
nlohmann::json channel_tag_counts(store::Database& db, const std::string& userId);
nlohmann::json counts_payload(store::Database& db, const std::string& userId);

// Pushes the current counts to the user's connections.
void publish_counts(servers::CommunityContext& c, const std::string& userId);

}  // namespace murmika::notifications
