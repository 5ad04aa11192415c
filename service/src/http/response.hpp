#pragma once

// What a route handler answers. The listener adds the transport headers (CORS, keep-alive).

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/responder.hpp"

namespace murmika::http {

struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the listener streams this file as the body instead of `body`.
    std::optional<std::filesystem::path> file;
    // When set, the answer is not ready yet: the listener runs this on a worker thread (CPU work
    // only: no database, no hub) and then, back on the network thread, sends what the function
    // it returned produces. Errors thrown by either step are answered like a handler's.
    std::function<std::function<Response()>()> off_thread;
    // When set, the answer comes later: the listener calls this with a Responder at once, on the
    // network thread, and sends whatever is given to Responder::send (from any thread) back on
    // the connection's thread. Errors thrown by this call are answered like a handler's.
    std::function<void(Responder)> deferred;

    static Response json(const nlohmann::json& value, int status = 200);
    static Response no_content();
    static Response error(int status, std::string_view code, std::string_view message,
                          const nlohmann::json& metadata = nlohmann::json::object());
    static Response text(int status, std::string body);
    static Response after(std::function<std::function<Response()>()> work);
    static Response later(std::function<void(Responder)> start);
};

}  // namespace murmika::http
