#pragma once

// What every area gets when the service starts: the database, the router to add routes to, the
// hub to register methods on and publish through, uploads, and the configuration.

#include <filesystem>
#include <string>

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

namespace murmika::app {

struct ServiceConfig {
    std::filesystem::path data_dir;
    std::string public_origin;  // e.g. http://127.0.0.1:8787, used in links the service hands out
    // Link previews may fetch loopback and private addresses (local development and tests only).
    bool allow_private_link_targets = false;
};

struct ServiceContext {
    const ServiceConfig& config;
    store::Database& db;
    http::Router& router;
    hub::Hub& hub;
    uploads::UploadService& uploads;
    const auth::AccessTokens& access_tokens;
    auth::SessionTokens& session_tokens;
};

}  // namespace murmika::app
