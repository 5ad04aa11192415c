#pragma once

// Connects the community areas to the real-time hub: publishes their events to the right groups
// and registers the hub methods that subscribe to servers and channels, each checked like the
// matching REST route.

#include "hub/hub.hpp"
#include "servers/community_context.hpp"

namespace murmika::servers {

class HubCommunityEvents final : public CommunityEvents {
  public:
    explicit HubCommunityEvents(hub::Hub& hub) : hub_(hub) {}
    void to_server(const std::string& server_id, std::string_view event,
                   const nlohmann::json& payload) override;
    void to_channel(const std::string& channel_id, std::string_view event,
                    const nlohmann::json& payload) override;
    void to_user(const std::string& user_id, std::string_view event,
                 const nlohmann::json& payload) override;
    void to_users(const std::vector<std::string>& user_ids, std::string_view event,
                  const nlohmann::json& payload) override;
    void remove_from_server(const std::string& user_id, const std::string& server_id,
                            const std::vector<std::string>& channel_ids) override;
    void to_conversation(const std::string& conversation_id, std::string_view event,
                         const nlohmann::json& payload) override;
    void remove_from_channels(const std::string& user_id,
                              const std::vector<std::string>& channel_ids) override;

  private:
    hub::Hub& hub_;
};

// "JoinServer"/"LeaveServer" (members only), "JoinChannel"/"LeaveChannel" (ViewChannel),
// "StartTyping" (SendMessages; announced to the channel's group).
void register_hub_methods(hub::Hub& hub, CommunityContext& community);

// After a change to roles, overrides or a member's roles: takes every member out of the groups
// of the server's channels they may no longer view.
void prune_channel_groups(CommunityContext& community, const std::string& server_id);

// The ids of a server's channels (for dropping group memberships).
std::vector<std::string> channel_ids_of(store::Database& db, const std::string& server_id);

}  // namespace murmika::servers
