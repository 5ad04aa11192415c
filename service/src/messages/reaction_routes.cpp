#include <optional>
#include <string_view>

#include "emojis/emoji_access.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "members/member_standing.hpp"
#include "messages/channel_audience.hpp"
#include "messages/message_input.hpp"
#include "messages/message_records.hpp"
#include "messages/message_routes.hpp"
#include "messages/reaction_choice.hpp"
#include "notifications/notification_center.hpp"

namespace murmika::messages {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;

namespace {

MessageRow require_message(store::Database& db, const std::string& channelId,
                           const std::string& messageId) {
    auto row = find_message(db, channelId, messageId);
    if (!row || row->isDeleted)
        throw ApiError::not_found("messages.message_not_found", "Message not found.");
    return std::move(*row);
}

Response changed(CommunityContext& c, const servers::ChannelRow& channel,
                 const std::string& messageId, const std::string& callerId) {
    publish_to_each_viewer(
        c, channel, "MessageReactionUpdated",
        [&](const std::string& userId) {
            return nlohmann::json{{"channelId", channel.id},
                                  {"messageId", messageId},
                                  {"reactions", reaction_list(c.db, messageId, userId)}};
        },
        reactors_of(c.db, messageId));
    return Response::json({{"reactions", reaction_list(c.db, messageId, callerId)}});
}

void remove_reaction(store::Database& db, const std::string& messageId, const std::string& userId,
                     const ReactionChoice& emoji) {
    db.prepare(
          "DELETE FROM message_reactions WHERE message_id = ? AND user_id = ? AND emoji_key = ? "
          "AND kind = ?")
        .bind_all(messageId, userId, emoji.key, emoji.kind)
        .run();
}

}  // namespace

void register_reaction_routes(http::Router& router, CommunityContext& c) {
    router.put("/api/channels/{channelId}/messages/{messageId}/reactions/me", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::AddReactions});
        // A timed-out member may read but not react.
        members::require_may_write(c.db, access.channel.serverId, r.user_id);
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        const auto emoji = emoji_from_body(r);
        // How the author's notification names the emoji.
        std::string shown = emoji.key;
        if (emoji.is_custom()) {
            shown = ":" + emojis::require_reactable_emoji(c.db, access, emoji.key).name + ":";
        }
        c.db.prepare(
                "INSERT OR IGNORE INTO message_reactions(message_id, user_id, emoji_key, kind, "
                "created_seq) "
                "VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(created_seq), 0) + 1 FROM "
                "message_reactions))")
            .bind_all(message.id, r.user_id, emoji.key, emoji.kind)
            .run();
        const bool added = c.db.changes() > 0;
        if (added && message.authorId != r.user_id &&
            servers::is_member(c.db, access.channel.serverId, message.authorId)) {
            auto s = c.db.prepare("SELECT display_name FROM users WHERE id = ?");
            s.bind_all(r.user_id);
            const auto name = s.step() ? s.text(0) : std::string();
            notifications::notify(
                c, {message.authorId, "message_reacted",
                    name + " reacted " + shown + " to your message", preview_text(message.content),
                    access.channel.serverId, access.channel.id, message.id, r.user_id});
        }
        return changed(c, access.channel, message.id, r.user_id);
    });

    router.del("/api/channels/{channelId}/messages/{messageId}/reactions/me", [&c](Request& r) {
        const auto access =
            servers::require_channel_access(c.db, r.param("channelId"), r.user_id, {});
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        remove_reaction(c.db, message.id, r.user_id, emoji_from_body(r));
        return changed(c, access.channel, message.id, r.user_id);
    });

    router.del("/api/channels/{channelId}/messages/{messageId}/reactions/users/{userId}",
               [&c](Request& r) {
                   const auto access = servers::require_channel_access(
                       c.db, r.param("channelId"), r.user_id, {Permission::ManageReactions});
                   const auto message =
                       require_message(c.db, access.channel.id, r.param("messageId"));
                   remove_reaction(c.db, message.id, r.param("userId"), emoji_from_body(r));
                   return changed(c, access.channel, message.id, r.user_id);
               });

    router.del("/api/channels/{channelId}/messages/{messageId}/reactions", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::ManageReactions});
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        c.db.prepare("DELETE FROM message_reactions WHERE message_id = ?")
            .bind_all(message.id)
            .run();
        changed(c, access.channel, message.id, r.user_id);
        return Response::no_content();
    });

    router.get("/api/channels/{channelId}/messages/{messageId}/reactions/details", [&c](
                                                                                       Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::ReadMessageHistory});
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        const auto emoji = emoji_from_query(r);
        auto reactions = reaction_list(c.db, message.id, r.user_id);
        nlohmann::json out = nlohmann::json::array();
        for (auto& reaction : reactions) {
            if (reaction["key"] != emoji.key || reaction["kind"] != emoji.kind) continue;
            nlohmann::json users = nlohmann::json::array();
            auto s = c.db.prepare(
                "SELECT u.id, u.username, u.display_name, u.avatar_url FROM message_reactions mr "
                "JOIN users u ON u.id = mr.user_id WHERE mr.message_id = ? AND mr.emoji_key = ? "
                "AND mr.kind = ? ORDER BY mr.created_seq");
            s.bind_all(message.id, emoji.key, emoji.kind);
            while (s.step()) {
                const auto avatar = s.optional_text(3);
                users.push_back(
                    {{"userId", s.text(0)},
                     {"username", s.text(1)},
                     {"displayName", s.text(2)},
                     {"avatarUrl", avatar ? nlohmann::json(*avatar) : nlohmann::json(nullptr)},
                     {"isCurrentUser", s.text(0) == r.user_id}});
            }
            reaction["users"] = std::move(users);
            out.push_back(std::move(reaction));
        }
        return Response::json({{"reactions", out}});
    });
}

}  // namespace murmika::messages
