#include "emojis/emoji_access.hpp"

#include "http/api_error.hpp"

namespace murmika::emojis {

EmojiRow require_reactable_emoji(store::Database& db, const servers::ChannelAccess& access,
                                 const std::string& emoji_id) {
    auto emoji = find_emoji(db, emoji_id);
    if (emoji && emoji->serverId == access.channel.serverId) return std::move(*emoji);
    if (!emoji || !servers::is_member(db, emoji->serverId, access.member.userId)) {
        throw http::ApiError::not_found("messages.emoji_not_found", "The emoji was not found.");
    }
    if (!access.has(permissions::Permission::UseExternalEmoji)) {
        throw http::ApiError::forbidden("messages.operation_forbidden",
                                        "Emojis from other servers are not allowed here.");
    }
    return std::move(*emoji);
}

}  // namespace murmika::emojis
