#pragma once

// Calls a router the way the route tests set it up: the authenticator reads the caller from
// "x-user", so a test names who asks without signing anyone in.

#include <nlohmann/json.hpp>
#include <string>

#include "http/request.hpp"
#include "http/router.hpp"

namespace murmika::test_support {

struct Answer {
    int status;
    nlohmann::json body;
};

// `path` may carry a query ("?q=..."); `body`, when not null, is sent as JSON. An empty answer
// body reads as null, one that is not JSON as discarded.
inline Answer call_route(const http::Router& router, const std::string& user,
                         const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr) {
    http::Request request;
    request.method = method;
    const auto query = path.find('?');
    request.path = path.substr(0, query);
    if (query != std::string::npos) request.query = http::parse_query(path.substr(query + 1));
    request.headers["x-user"] = user;
    if (!body.is_null()) request.body = body.dump();
    // Answers that come later (a throttle asked first) are waited for, as the listener would.
    const auto response = http::Router::settle(router.dispatch(request), method, request.path);
    return {response.status, response.body.empty()
                                 ? nlohmann::json()
                                 : nlohmann::json::parse(response.body, nullptr, false)};
}

}  // namespace murmika::test_support
