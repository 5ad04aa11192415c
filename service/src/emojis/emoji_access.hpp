#pragma once

// Which custom emoji a member may react with in a channel: the channel's own server's emoji,
// and, holding UseExternalEmoji in that channel, emoji of the member's other servers.

#include <string>

#include "emojis/emoji_records.hpp"
#include "servers/server_access.hpp"

namespace murmika::emojis {

// 404 "messages.emoji_not_found" when the emoji does not exist or comes from a server the
// member is not in (outsiders learn nothing about it); 403 "messages.operation_forbidden" for
// an external emoji without UseExternalEmoji.
EmojiRow require_reactable_emoji(store::Database& db, const servers::ChannelAccess& access,
                                 const std::string& emoji_id);

}  // namespace murmika::emojis
