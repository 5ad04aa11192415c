/*
 * Serves the reaction endpoints of channel messages: add, remove one's own, remove another user's,
 * clear, and list who reacted. Each handler first checks the caller's access to the channel, then
 * loads the message within that channel, and only then goes to the reaction store. The four that
 * write finish with changed(), which sends out the new reaction list; the details handler only
 * reads. A check that throws ends the handler before it writes.
 */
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
#include "messages/reaction_store.hpp"
#include "notifications/notification_center.hpp"

namespace murmika::messages {

using http::ApiError;
using http::Request;
using http::Response;
using permissions::Permission;
using servers::CommunityContext;

namespace {

MessageRow require_message(store::Database& db, const std::string& channel_id,
                           const std::string& message_id) {
    // Looked up by channel as well as by id, because the caller's access was checked for that
    // channel only. A deleted message gets the same 404 as an unknown id, so its reactions can no
    // longer be read or changed through these routes.
    auto row = find_message(db, channel_id, message_id);
    if (!row || row->is_deleted)
        throw ApiError::not_found("messages.message_not_found", "Message not found.");
    return std::move(*row);
}

// Must run after the write, since it reads the reactions back from the database. Each recipient's
// list is built with their own user id as the viewer; a single shared payload would carry one
// viewer's list to everybody.
Response changed(CommunityContext& c, const servers::ChannelRow& channel,
                 const std::string& message_id, const std::string& caller_id) {
    publish_to_each_viewer(
        c, channel, "MessageReactionUpdated",
        [&](const std::string& user_id) {
            return nlohmann::json{{"channelId", channel.id},
                                  {"messageId", message_id},
                                  {"reactions", reaction_list(c.db, message_id, user_id)}};
        },
        reactors_of(c.db, message_id));
    return Response::json({{"reactions", reaction_list(c.db, message_id, caller_id)}});
}

}  // namespace

void register_reaction_routes(http::Router& router, CommunityContext& c) {
    router.put("/api/channels/{channelId}/messages/{messageId}/reactions/me", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::AddReactions});
        // A timed-out member may read but not react.
        members::require_may_write(c.db, access.channel.server_id, r.user_id);
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        const auto emoji = emoji_from_body(r);
        // How the author's notification names the emoji.
        std::string shown = emoji.key;
        // The custom emoji is checked before the insert, so a refused one stores nothing. An emoji
        // named wave is shown as :wave: in the notification, while a unicode emoji is shown as its
        // own characters.
        if (emoji.is_custom()) {
            shown = ":" + emojis::require_reactable_emoji(c.db, access, emoji.key).name + ":";
        }
        const bool added = add_reaction(c.db, kChannelMessages, message.id, r.user_id, emoji);
        // Only a new reaction notifies the author, so repeating the same PUT sends no second
        // notice. Reacting to one's own message, or to one whose author has left the server, sends
        // none either.
        if (added && message.author_id != r.user_id &&
            servers::is_member(c.db, access.channel.server_id, message.author_id)) {
            auto s = c.db.prepare("SELECT display_name FROM users WHERE id = ?");
            s.bind_all(r.user_id);
            const auto name = s.step() ? s.text(0) : std::string();
            notifications::notify(
                c, {message.author_id, "message_reacted",
                    name + " reacted " + shown + " to your message", preview_text(message.content),
                    access.channel.server_id, access.channel.id, message.id, r.user_id});
        }
        return changed(c, access.channel, message.id, r.user_id);
    });

    router.del("/api/channels/{channelId}/messages/{messageId}/reactions/me", [&c](Request& r) {
        const auto access =
            servers::require_channel_access(c.db, r.param("channelId"), r.user_id, {});
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        // Removing a reaction that is not there is no error: the delete matches no row, and the
        // update and the reply carry the unchanged list.
        remove_reaction(c.db, kChannelMessages, message.id, r.user_id, emoji_from_body(r));
        return changed(c, access.channel, message.id, r.user_id);
    });

    router.del("/api/channels/{channelId}/messages/{messageId}/reactions/users/{userId}",
               [&c](Request& r) {
                   const auto access = servers::require_channel_access(
                       c.db, r.param("channelId"), r.user_id, {Permission::ManageReactions});
                   const auto message =
                       require_message(c.db, access.channel.id, r.param("messageId"));
                   // The path names whose reaction goes, but the reply is still built for the
                   // caller.
                   remove_reaction(c.db, kChannelMessages, message.id, r.param("userId"),
                                   emoji_from_body(r));
                   return changed(c, access.channel, message.id, r.user_id);
               });

    router.del("/api/channels/{channelId}/messages/{messageId}/reactions", [&c](Request& r) {
        const auto access = servers::require_channel_access(c.db, r.param("channelId"), r.user_id,
                                                            {Permission::ManageReactions});
        const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
        clear_reactions(c.db, kChannelMessages, message.id);
        // Called for the update it publishes; its response is dropped in favour of an empty one.
        changed(c, access.channel, message.id, r.user_id);
        return Response::no_content();
    });

    router.get(
        "/api/channels/{channelId}/messages/{messageId}/reactions/details", [&c](Request& r) {
            const auto access = servers::require_channel_access(
                c.db, r.param("channelId"), r.user_id, {Permission::ReadMessageHistory});
            const auto message = require_message(c.db, access.channel.id, r.param("messageId"));
            const auto emoji = emoji_from_query(r);
            return Response::json({{"reactions", reaction_details(c.db, kChannelMessages,
                                                                  message.id, r.user_id, emoji)}});
        });
}

}  // namespace murmika::messages
