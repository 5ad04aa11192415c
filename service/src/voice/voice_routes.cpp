#include "voice/voice_routes.hpp"

#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "auth/access_tokens.hpp"
#include "http/api_error.hpp"
#include "voice/conversation_call_routes.hpp"
#include "voice/media_tokens.hpp"
#include "voice/room_service_client.hpp"
#include "voice/roster_sharing.hpp"
#include "voice/voice_rooms.hpp"

namespace murmika::voice {

namespace {

using http::Request;
using http::Response;

// Re-checks rosters and asks whether the media server answers on every sweep, so a lost
// permission, a kick or a media server gone is noticed within seconds; reads its full listing
// less often (MediaHealthTimings).

struct VoiceArea {
    VoiceArea(servers::CommunityContext& community, const std::optional<MediaServer>& server,
              boost::asio::io_context* io, const std::optional<VoiceSharing>& shared)
        : client(server && io ? std::make_unique<RoomServiceClient>(*io, *server) : nullptr),
          sharing(shared && server && io
                      ? std::make_unique<RosterSharing>(*io, shared->redis, shared->node_id)
                      : nullptr),
          rooms(community, server, client.get(), {}, sharing ? sharing->make_store() : nullptr,
                sharing ? &sharing->leadership() : nullptr) {
        if (server && io) timer.emplace(*io);
        if (sharing) sharing->start();
    }

    void schedule() {
        if (!timer) return;
        const auto& timings = rooms.media_timings();
        timer->expires_after(timings.check_period);
        timer->async_wait([this, &timings](const boost::system::error_code& ec) {
            if (ec) return;
            const auto now = std::chrono::steady_clock::now();
            rooms.sweep(now);
            rooms.check_media(now);
            if (now - last_listing >= timings.listing_period) {
                last_listing = now;
                rooms.reconcile();
            }
            schedule();
        });
    }

    std::unique_ptr<RoomServiceClient> client;
    std::unique_ptr<RosterSharing> sharing;  // a node of a cluster: rosters in Redis
    VoiceRooms rooms;
    std::optional<boost::asio::steady_timer> timer;
    std::chrono::steady_clock::time_point last_listing = std::chrono::steady_clock::now();
};

// Keeps the area as long as the event loop it runs on: its timers and Redis connections belong to
// that loop, so they must go when the loop shuts down (this service first, the loop's own after),
// not at the process's exit once the loop is gone.
class AreaOnLoop final : public boost::asio::execution_context::service {
  public:
    static boost::asio::execution_context::id id;
    explicit AreaOnLoop(boost::asio::execution_context& loop) : service(loop) {}
    std::unique_ptr<VoiceArea> area;

  private:
    void shutdown() override { area.reset(); }
};
boost::asio::execution_context::id AreaOnLoop::id;

// Where the area lives: with its event loop, or (no loop: tests) as long as the process.
VoiceArea& keep_area(std::unique_ptr<VoiceArea> area, boost::asio::io_context* io) {
    static std::unique_ptr<VoiceArea> without_loop;
    // Added after the area made its timers and sockets, so it is shut down before their services.
    auto& slot = io ? boost::asio::use_service<AreaOnLoop>(*io).area : without_loop;
    slot = std::move(area);
    return *slot;
}

}  // namespace

void register_voice_routes(http::Router& router, servers::CommunityContext& community,
                           const std::optional<MediaServer>& server, boost::asio::io_context* io,
                           hub::Hub& hub, const std::optional<VoiceSharing>& sharing) {
    // Routes and timers keep references to it: it lives as long as the event loop.
    auto& area = keep_area(std::make_unique<VoiceArea>(community, server, io, sharing), io);
    auto& rooms = area.rooms;
    // A forced move needs to know where the member is connected now.
    community.voice_channel_of = [&rooms](
                                     const std::string& server_id,
                                     const std::string& user_id) -> std::optional<std::string> {
        const auto* entry = rooms.rosters().find(user_id);
        if (!entry || entry->scope != RoomScope::channel || entry->server_id != server_id)
            return std::nullopt;
        return entry->room_id;
    };

    router.post("/api/channels/{channelId}/voice/join", [&rooms](Request& r) {
        return Response::json(rooms.join(r.param("channelId"), r.user_id, auth::unix_now()));
    });
    router.post("/api/channels/{channelId}/voice/leave", [&rooms](Request& r) {
        rooms.leave(r.param("channelId"), r.user_id);
        return Response::no_content();
    });
    router.get("/api/servers/{serverId}/voice-state", [&rooms](Request& r) {
        return Response::json(rooms.server_state(r.param("serverId"), r.user_id));
    });
    register_conversation_call_routes(router, community, rooms);
    // Signed by the media server with the shared secret; nothing else is trusted here.
    router.post(
        "/api/voice/media-events",
        [&rooms](Request& r) {
            const auto& media = rooms.media_server();
            if (!media) throw http::ApiError(404, "common.resource_not_found", "Not found.");
            const auto event =
                verify_webhook(*media, r.header("authorization"), r.body, auth::unix_now());
            if (!event) {
                throw http::ApiError(401, "auth.authentication_required",
                                     "The event is not signed by the media server.");
            }
            rooms.on_media_event(*event);
            return Response::no_content();
        },
        http::Access::anyone);

    hub.on_user_offline([&rooms](const std::string& user_id) {
        rooms.user_offline(user_id, std::chrono::steady_clock::now());
    });
    hub.on_user_online([&rooms, sharing = area.sharing.get()](const std::string& user_id) {
        rooms.user_online(user_id);
        if (sharing && rooms.rosters().find(user_id)) sharing->user_back(user_id);
    });
    if (area.sharing) {
        area.sharing->on_user_back = [&rooms](const std::string& user_id) {
            rooms.user_online(user_id);
        };
    }

    if (server && io) {
        // Rosters after a restart: whoever the media server still holds.
        rooms.reconcile();
        area.schedule();
    }
}

}  // namespace murmika::voice
