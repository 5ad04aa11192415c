/*
 * Sends a channel's events to the members who may view it. Both publish functions take the
 * audience from the context's `viewers`, whereas channel_viewers loads the list from the database
 * itself.
 */
#include "messages/channel_audience.hpp"

namespace murmika::messages {

std::vector<Viewer> channel_viewers(store::Database& db, const servers::ChannelRow& channel) {
    return servers::load_channel_viewers(db, channel).viewers;
}

void publish_to_viewers(servers::CommunityContext& c, const servers::ChannelRow& channel,
                        std::string_view event, const nlohmann::json& payload) {
    const auto audience = c.viewers.of(c.db, channel);
    // Returning here keeps viewers from getting the event a second time through the per-user path.
    if (audience->everyone()) {
        c.events.to_server(channel.server_id, event, payload);
        return;
    }
    std::vector<std::string> user_ids;
    user_ids.reserve(audience->viewers.size());
    for (const auto& viewer : audience->viewers) user_ids.push_back(viewer.user_id);
    c.events.to_users(user_ids, event, payload);
}

void publish_to_each_viewer(
    servers::CommunityContext& c, const servers::ChannelRow& channel, std::string_view event,
    const std::function<nlohmann::json(const std::string& user_id)>& payload,
    const std::set<std::string>& personal) {
    const auto audience = c.viewers.of(c.db, channel);
    std::vector<std::string> shared;
    shared.reserve(audience->viewers.size());
    for (const auto& viewer : audience->viewers) {
        // The loop runs over the audience, so an id in `personal` that may not view the channel
        // receives nothing.
        if (personal.contains(viewer.user_id)) {
            c.events.to_user(viewer.user_id, event, payload(viewer.user_id));
        } else {
            shared.push_back(viewer.user_id);
        }
    }
    // With no shared viewers left, the common payload is not even built.
    if (!shared.empty()) c.events.to_users(shared, event, payload(std::string()));
}

}  // namespace murmika::messages
