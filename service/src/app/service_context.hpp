#pragma once

// What every area gets when the service starts: the database, the router to add routes to, the
// hub to register methods on and publish through, uploads, the configuration, and the event loop.

#include <filesystem>
#include <optional>
#include <string>

#include "voice/media_server.hpp"

namespace boost::asio {
class io_context;
}
namespace murmika::store {
class Database;
}
namespace murmika::http {
class Router;
}
namespace murmika::hub {
class Hub;
}
namespace murmika::uploads {
class UploadService;
}
namespace murmika::auth {
class AccessTokens;
class SessionTokens;
}  // namespace murmika::auth
namespace murmika::link_previews {
class PreviewResolver;
}
namespace murmika::backplane {
class RedisConnection;
struct RedisEndpoint;
}  // namespace murmika::backplane

namespace murmika::app {

struct ServiceConfig {
    std::filesystem::path data_dir;
    std::string public_origin;  // e.g. http://127.0.0.1:8787, used in links the service hands out
    std::optional<voice::MediaServer> media_server;  // voice rooms; absent without the flags
    // Link previews may fetch loopback and private addresses (local development and tests only).
    bool allow_private_link_targets = false;
    // The name this node goes by among several (node/node_id.hpp).
    std::string node_id;
};

struct ServiceContext {
    const ServiceConfig& config;
    store::Database& db;
    http::Router& router;
    hub::Hub& hub;
    uploads::UploadService& uploads;
    const auth::AccessTokens& access_tokens;
    auth::SessionTokens& session_tokens;
    boost::asio::io_context* io = nullptr;  // for areas that keep timers or call out
    // Fetches link previews and remembers them for the messages that carry them.
    link_previews::PreviewResolver* link_previews = nullptr;
    // Several nodes: the Redis they keep shared counts in (throttles, presence); null on a
    // single node, which keeps them in memory.
    backplane::RedisConnection* shared_redis = nullptr;
    // Where that Redis is, for areas that subscribe too (voice rosters); null for a node alone.
    const backplane::RedisEndpoint* backplane = nullptr;
};

}  // namespace murmika::app
