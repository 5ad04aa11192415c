#pragma once

// Who hears about a channel's messages: only members who may view the channel. When that is
// every member, one frame goes to the server's group; otherwise each viewer gets it through
// their own group, so a hidden channel never leaks to members who cannot see it.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "servers/community_context.hpp"
#include "servers/server_access.hpp"
#include "servers/server_records.hpp"

namespace murmika::messages {

// Members of the channel's server who hold ViewChannel there (with their permissions).
struct Viewer {
    std::string userId;
    permissions::PermissionSet permissions;
    bool mentionsEnabled = true;
};
std::vector<Viewer> channel_viewers(store::Database& db, const servers::ChannelRow& channel);

void publish_to_viewers(servers::CommunityContext& c, const servers::ChannelRow& channel,
                        std::string_view event, const nlohmann::json& payload);

// For payloads that differ per viewer (reactions carry "reacted by me").
void publish_to_each_viewer(
    servers::CommunityContext& c, const servers::ChannelRow& channel, std::string_view event,
    const std::function<nlohmann::json(const std::string& userId)>& payload);

}  // namespace murmika::messages
