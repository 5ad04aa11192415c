/*
 * Looks up an emoji and lets it through if it belongs to the channel's server, or if the member
 * shares its server and holds the permission for external ones.
 */
#include "emojis/emoji_access.hpp"

#include "http/api_error.hpp"

namespace murmika::emojis {

EmojiRow require_reactable_emoji(store::Database& db, const servers::ChannelAccess& access,
                                 const std::string& emoji_id) {
    auto emoji = find_emoji(db, emoji_id);
    if (emoji && emoji->server_id == access.channel.server_id) return std::move(*emoji);
    // Membership is tested before the permission; a 403 here would reveal that the emoji exists.
    if (!emoji || !servers::is_member(db, emoji->server_id, access.member.user_id)) {
        throw http::ApiError::not_found("messages.emoji_not_found", "The emoji was not found.");
    }
    if (!access.has(permissions::Permission::UseExternalEmoji)) {
        throw http::ApiError::forbidden("messages.operation_forbidden",
                                        "Emojis from other servers are not allowed here.");
    }
    return std::move(*emoji);
}

}  // namespace murmika::emojis
