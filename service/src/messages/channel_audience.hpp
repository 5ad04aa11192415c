#pragma once

// Who hears about a channel's messages: only members who may view the channel. When that is
// every member, one frame goes to the server's group; otherwise the viewers get one shared frame
// through their own groups, so a hidden channel never leaks to members who cannot see it.

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "servers/channel_viewers.hpp"
#include "servers/community_context.hpp"
#include "servers/server_access.hpp"
#include "servers/server_records.hpp"

namespace murmika::messages {

using Viewer = servers::Viewer;

// Members of the channel's server who hold ViewChannel there (with their permissions),
// computed afresh.
std::vector<Viewer> channel_viewers(store::Database& db, const servers::ChannelRow& channel);

void publish_to_viewers(servers::CommunityContext& c, const servers::ChannelRow& channel,
                        std::string_view event, const nlohmann::json& payload);

// For payloads that differ per viewer (reactions carry "reacted by me"). Only the users in
// `personal` get their own payload; every other viewer shares payload("") , built once.
void publish_to_each_viewer(
    servers::CommunityContext& c, const servers::ChannelRow& channel, std::string_view event,
    const std::function<nlohmann::json(const std::string& user_id)>& payload,
    const std::set<std::string>& personal);

}  // namespace murmika::messages
