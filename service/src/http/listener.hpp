#pragma once

// The HTTP/1.1 server: accepts connections on one address, reads requests within the size
// limits, answers CORS preflights, hands /hubs/chat upgrades to the hub, routes everything else
// through the router (or the static client build) and, when asked, writes one access-log line
// per request.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/client_address.hpp"

namespace boost::asio {
class io_context;
}
namespace murmika::auth {
class Authenticator;
}
namespace murmika::hub {
class Hub;
class Lanes;
}  // namespace murmika::hub
namespace murmika::work {
class WorkerPool;
}

namespace murmika::http {

class Router;

struct ListenerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  // 0: a free port is chosen
    std::string public_origin;
    std::optional<std::filesystem::path> static_dir;
    bool access_log = false;
    // Balancers whose X-Forwarded-For names the client.
    TrustedProxies trusted_proxies;
};

class Listener {
  public:
    // Answers that a handler computes off the network thread run on `workers`; hub connections
    // move to `lanes` once upgraded.
    Listener(boost::asio::io_context& io, ListenerOptions options, const Router& router,
             hub::Hub& hub, hub::Lanes& lanes, const auth::Authenticator& authenticator,
             work::WorkerPool& workers);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds and starts accepting; throws std::system_error when the address is unusable.
    void start();
    std::uint16_t port() const;
    // Once the port is known, the origin links are made with (and CORS allows).
    void set_public_origin(const std::string& origin);
    // Stops accepting; open connections finish their current request.
    void stop();
    // Stops accepting and calls `done` once every request under way has been answered (or after
    // `limit`); connections close after their answer instead of waiting for another request.
    void drain(std::chrono::milliseconds limit, std::function<void()> done);

    struct Impl;  // the network side, kept out of this header

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace murmika::http
