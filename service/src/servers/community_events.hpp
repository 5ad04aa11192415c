#pragma once

// Where the community areas announce changes. The hub implements it; tests can record calls.
// Audiences: everyone who joined a server's group, a channel's group, or one user's connections.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace murmika::servers {

class CommunityEvents {
  public:
    virtual ~CommunityEvents() = default;
    virtual void to_server(const std::string& server_id, std::string_view event,
                           const nlohmann::json& payload) = 0;
    virtual void to_channel(const std::string& channel_id, std::string_view event,
                            const nlohmann::json& payload) = 0;
    virtual void to_user(const std::string& user_id, std::string_view event,
                         const nlohmann::json& payload) = 0;
    // Everyone whose connection joined a conversation's group (its members viewing it).
    virtual void to_conversation(const std::string& /*conversationId*/, std::string_view /*event*/,
                                 const nlohmann::json& /*payload*/) {}
    // The same payload to several users; an implementation may serialise it once for all.
    virtual void to_users(const std::vector<std::string>& user_ids, std::string_view event,
                          const nlohmann::json& payload) {
        for (const auto& user_id : user_ids) to_user(user_id, event, payload);
    }
    // Drops a user's connections from a server's group and its channels' groups (left, kicked,
    // server deleted), so no later event reaches them.
    virtual void remove_from_server(const std::string& user_id, const std::string& server_id,
                                    const std::vector<std::string>& channel_ids) = 0;
    // Drops a user's connections from channels' groups they may no longer view (a role, an
    // override or their roles changed), so typing and channel events stop reaching them.
    virtual void remove_from_channels(const std::string& /*userId*/,
                                      const std::vector<std::string>& /*channelIds*/) {}
};

// For tools and tests that need no live audience.
class NoCommunityEvents final : public CommunityEvents {
  public:
    void to_server(const std::string&, std::string_view, const nlohmann::json&) override {}
    void to_channel(const std::string&, std::string_view, const nlohmann::json&) override {}
    void to_user(const std::string&, std::string_view, const nlohmann::json&) override {}
    void remove_from_server(const std::string&, const std::string&,
                            const std::vector<std::string>&) override {}
};

}  // namespace murmika::servers
