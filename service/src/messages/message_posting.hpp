#pragma once

// Posting a channel message: store it, tell the channel's viewers, notify mentioned members
// and the author of the replied message. Used by the send route and by bots.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "messages/send_nonces.hpp"
#include "servers/community_context.hpp"
#include "servers/server_access.hpp"

namespace murmika::messages {

struct AttachmentToStore {
    std::string object_key;
    std::string file_name;
    std::string content_type;
    std::int64_t size_bytes = 0;
    std::string url;
};

struct NewMessage {
    std::string author_id;
    std::string content;
    std::optional<std::string> reply_to_message_id;  // already checked to be in the channel
    std::vector<AttachmentToStore> attachments;
    std::optional<nlohmann::json> link_preview;
    // The requester's nonce (the invoker's for a bot's answer), checked for a replay already.
    std::optional<SendNonce> nonce;
};

// Returns the stored message's record as the author sees it.
nlohmann::json post_message(servers::CommunityContext& c, const servers::ChannelRow& channel,
                            const NewMessage& message);

}  // namespace murmika::messages
