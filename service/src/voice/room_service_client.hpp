#pragma once

// The media server's room API (Twirp: JSON POSTs to /twirp/livekit.RoomService/<Method>), each
// call signed with a short service token. Asynchronous on the service's io_context, so a slow or
// absent media server never holds up a request; every call ends within a few seconds, answered
// or not.

#include <boost/asio/io_context.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "voice/media_server.hpp"
#include "voice/media_tokens.hpp"
#include "voice/room_control.hpp"

namespace murmika::voice {

class RoomServiceClient final : public RoomControl {
  public:
    // The answer's JSON body, or nullopt when the call failed (no answer, an error status).
    using Callback = std::function<void(std::optional<nlohmann::json>)>;

    RoomServiceClient(boost::asio::io_context& io, MediaServer server);

    void remove_participant(const std::string& room, const std::string& identity) override;
    void set_can_publish(const std::string& room, const std::string& identity, bool can_publish,
                         bool can_share_screen) override;
    void list_rooms(std::function<void(std::optional<std::vector<MediaRoom>>)> done) override;
    void check_health(std::function<void(bool)> done) override;

  private:
    void call(const std::string& method, const nlohmann::json& body, const VideoGrant& grant,
              Callback done);

    boost::asio::io_context& io_;
    MediaServer server_;
    std::string host_;
    std::string port_;
};

}  // namespace murmika::voice
