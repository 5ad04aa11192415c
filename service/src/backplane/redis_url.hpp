#pragma once

// Where the backplane's Redis is: `redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]`. The password may
// instead come from MURMIKA_BACKPLANE_PASSWORD, so that it stays off the command line; it is
// never part of what the service logs (see `loggable()`).

#include <optional>
#include <string>
#include <string_view>

namespace murmika::backplane {

struct RedisEndpoint {
    std::string host;
    int port = 6379;
    int database = 0;
    std::string username;  // empty: the default user
    std::string password;  // empty: no AUTH
    // host:port/db, for logs and messages; never the credentials.
    std::string loggable() const;
};

struct RedisUrlParse {
    std::optional<RedisEndpoint> endpoint;
    std::string problem;  // why the text is not a usable URL; never repeats the password
};

// `environment_password` is used when the URL carries none.
RedisUrlParse parse_redis_url(std::string_view url, std::string_view environment_password = {});

}  // namespace murmika::backplane
