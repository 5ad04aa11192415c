/*
 * Calls the media server's room API. A call is one HTTP POST with a JSON body and a freshly issued
 * bearer token whose grant is chosen for that method. An Exchange resolves, connects, writes and
 * reads in turn and ends in finish, which hands on the parsed JSON, or nullopt on failure. Listing
 * asks for the rooms first and then for the participants of each, and RoomListing joins the
 * answers. Removing a participant and changing permissions pass no callback, so their outcome is
 * not reported.
 */
#include "voice/room_service_client.hpp"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <memory>

#include "auth/access_tokens.hpp"
#include "voice/voice_admission.hpp"

namespace murmika::voice {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

namespace {

constexpr auto kCallTimeout = std::chrono::seconds(3);
constexpr auto kServiceTokenLifetime = std::chrono::seconds(60);
// In bytes, 4 MiB. A longer body ends the read with an error, so the caller gets nullopt and not a
// truncated answer.
constexpr std::size_t kAnswerLimit = 4 * 1024 * 1024;

// One request/answer exchange; keeps itself alive through its completion handlers.
class Exchange : public std::enable_shared_from_this<Exchange> {
  public:
    Exchange(boost::asio::io_context& io, http::request<http::string_body> request,
             RoomServiceClient::Callback done)
        : resolver_(io), stream_(io), request_(std::move(request)), done_(std::move(done)) {
        parser_.body_limit(kAnswerLimit);
    }

    // Needs an Exchange owned by a shared_ptr, since shared_from_this throws otherwise.
    void start(const std::string& host, const std::string& port) {
        // Set once for the whole exchange, so connecting, writing and reading share the three
        // seconds and do not get three each.
        stream_.expires_after(kCallTimeout);
        resolver_.async_resolve(host, port, [self = shared_from_this()](auto ec, auto results) {
            if (ec) return self->finish(std::nullopt);
            self->stream_.async_connect(results, [self](auto ec2, auto) {
                if (ec2) return self->finish(std::nullopt);
                http::async_write(self->stream_, self->request_, [self](auto ec3, auto) {
                    if (ec3) return self->finish(std::nullopt);
                    http::async_read(self->stream_, self->buffer_, self->parser_,
                                     [self](auto ec4, auto) { self->read_done(ec4); });
                });
            });
        });
    }

  private:
    void read_done(const beast::error_code& ec) {
        if (ec) return finish(std::nullopt);
        const auto& answer = parser_.get();
        if (answer.result() != http::status::ok) return finish(std::nullopt);
        auto body = nlohmann::json::parse(answer.body(), nullptr, false);
        // parse was told not to throw, so text that is not JSON arrives here as a discarded value.
        if (body.is_discarded()) return finish(std::nullopt);
        finish(std::move(body));
    }

    // Every path ends here. The shutdown error is ignored because the socket may never have
    // connected.
    void finish(std::optional<nlohmann::json> answer) {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        if (done_) {
            // Moved out and cleared before the call, so the callback runs at most once and what it
            // captured is released when it returns.
            auto done = std::move(done_);
            done_ = nullptr;
            done(std::move(answer));
        }
    }

    tcp::resolver resolver_;
    beast::tcp_stream stream_;
    http::request<http::string_body> request_;
    beast::flat_buffer buffer_;
    http::response_parser<http::string_body> parser_;
    RoomServiceClient::Callback done_;
};

}  // namespace

RoomServiceClient::RoomServiceClient(boost::asio::io_context& io, MediaServer server)
    : io_(io), server_(std::move(server)) {
    // http://host:port from the configured URL; TLS origins are not spoken here (the media
    // server runs beside the service).
    auto origin = server_.http_origin();
    const auto scheme_end = origin.find("://");
    auto authority = scheme_end == std::string::npos ? origin : origin.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find('/'));
    // The last colon separates the port, so "[::1]:8080" splits after the bracket. "[::1]" has
    // colons but no port, which the closing bracket reveals.
    const auto colon = authority.rfind(':');
    if (colon == std::string::npos || authority.back() == ']') {
        host_ = authority;
        port_ = origin.rfind("https://", 0) == 0 ? "443" : "80";
    } else {
        host_ = authority.substr(0, colon);
        port_ = authority.substr(colon + 1);
    }
    // The resolver takes an IPv6 address without its brackets: "[::1]" becomes "::1".
    if (host_.size() > 2 && host_.front() == '[') host_ = host_.substr(1, host_.size() - 2);
}

// An empty `done` is allowed; finish checks it before calling. The token is issued anew per call
// and does not need renewing.
void RoomServiceClient::call(const std::string& method, const nlohmann::json& body,
                             const VideoGrant& grant, Callback done) {
    TokenRequest token;
    token.grant = grant;
    token.lifetime = kServiceTokenLifetime;
    http::request<http::string_body> request{http::verb::post,
                                             "/twirp/livekit.RoomService/" + method, 11};
    request.set(http::field::host, host_ + ":" + port_);
    request.set(http::field::content_type, "application/json");
    request.set(http::field::authorization,
                "Bearer " + issue_media_token(server_, token, auth::unix_now()));
    request.body() = body.dump();
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    request.prepare_payload();
    std::make_shared<Exchange>(io_, std::move(request), std::move(done))->start(host_, port_);
}

namespace {

// Gathers ListParticipants answers for every room of a ListRooms answer.
struct RoomListing {
    std::vector<MediaRoom> rooms;
    // Participant calls not yet finished. It is set to the number of rooms before the first call
    // goes out, so an early answer cannot bring it to zero too soon.
    std::size_t pending = 0;
    bool failed = false;
    std::function<void(std::optional<std::vector<MediaRoom>>)> done;

    // Must run exactly once per room, on failure too, or `done` would never be called. One failed
    // room makes the whole listing nullopt, so a partial list cannot pass for the full state.
    void one_finished() {
        if (--pending != 0) return;
        if (failed) return done(std::nullopt);
        done(std::move(rooms));
    }
};

std::string text_field(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void RoomServiceClient::list_rooms(
    std::function<void(std::optional<std::vector<MediaRoom>>)> done) {
    VideoGrant grant;
    grant.room_list = true;
    // The client must still exist when this answer arrives, since the handler makes further calls
    // through `this`.
    call("ListRooms", nlohmann::json::object(), grant,
         [this, done = std::move(done)](std::optional<nlohmann::json> answer) mutable {
             if (!answer) return done(std::nullopt);
             const auto rooms = answer->find("rooms");
             // The server did answer, so having no rooms gives an empty list, which callers can
             // tell from the nullopt of a failed call.
             if (rooms == answer->end() || !rooms->is_array() || rooms->empty()) {
                 return done(std::vector<MediaRoom>{});
             }
             auto listing = std::make_shared<RoomListing>();
             listing->done = std::move(done);
             listing->pending = rooms->size();
             // Sized up front so that each answer fills its own slot i. Answers may come in any
             // order, and the list keeps the order of ListRooms.
             listing->rooms.resize(rooms->size());
             for (std::size_t i = 0; i < rooms->size(); ++i) {
                 const auto name = (*rooms)[i].is_object() ? text_field((*rooms)[i], "name") : "";
                 listing->rooms[i].name = name;
                 VideoGrant admin;
                 // The admin grant names a single room, so each participant call gets its own
                 // grant and token.
                 admin.room = name;
                 admin.room_admin = true;
                 call("ListParticipants", {{"room", name}}, admin,
                      [listing, i](std::optional<nlohmann::json> people) {
                          if (!people) {
                              // Only marked here; the remaining rooms are still waited for, and
                              // one_finished reports the failure at the end.
                              listing->failed = true;
                          } else if (const auto list = people->find("participants");
                                     list != people->end() && list->is_array()) {
                              for (const auto& p : *list) {
                                  if (!p.is_object()) continue;
                                  // A participant on its way out is no longer in the room.
                                  if (text_field(p, "state") == "DISCONNECTED") continue;
                                  // Fields that are missing or not strings come through as empty
                                  // strings; the participant is still listed.
                                  listing->rooms[i].participants.push_back(
                                      {text_field(p, "identity"), text_field(p, "sid"),
                                       text_field(p, "name")});
                              }
                          }
                          listing->one_finished();
                      });
             }
         });
}

void RoomServiceClient::check_health(std::function<void(bool)> done) {
    // The room list alone (no participants): the cheapest call that needs the server's own state.
    VideoGrant grant;
    grant.room_list = true;
    call("ListRooms", nlohmann::json::object(), grant,
         [done = std::move(done)](std::optional<nlohmann::json> answer) {
             // Any 200 answer with valid JSON counts as healthy, even one that lists no rooms.
             done(answer.has_value());
         });
}

void RoomServiceClient::remove_participant(const std::string& room, const std::string& identity) {
    VideoGrant grant;
    grant.room = room;
    grant.room_admin = true;
    call("RemoveParticipant", {{"room", room}, {"identity", identity}}, grant, {});
}

void RoomServiceClient::set_can_publish(const std::string& room, const std::string& identity,
                                        bool can_publish, bool can_share_screen) {
    VideoGrant grant;
    grant.room = room;
    grant.room_admin = true;
    // The permission replaces the whole previous one: an empty source list would allow them all.
    nlohmann::json sources = nlohmann::json::array();
    for (const auto& source : publish_sources(can_share_screen)) {
        std::string name = source;
        // The API spells sources in upper case, so "microphone" would go out as "MICROPHONE". The
        // parameter is an unsigned char because toupper is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        sources.push_back(std::move(name));
    }
    // Subscribing and data stay allowed whatever the arguments, so someone who may not publish can
    // still listen. canPublish false is sent along with the source list, not in place of it.
    const nlohmann::json permission = {{"canSubscribe", true},
                                       {"canPublish", can_publish},
                                       {"canPublishData", true},
                                       {"canPublishSources", std::move(sources)}};
    call("UpdateParticipant", {{"room", room}, {"identity", identity}, {"permission", permission}},
         grant, {});
}

}  // namespace murmika::voice
