#pragma once

// What a route handler answers. The listener adds the transport headers (CORS, keep-alive).

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace murmika::http {

struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // When set, the listener streams this file as the body instead of `body`.
    std::optional<std::filesystem::path> file;

    static Response json(const nlohmann::json& value, int status = 200);
    static Response no_content();
    static Response error(int status, std::string_view code, std::string_view message,
                          const nlohmann::json& metadata = nlohmann::json::object());
    static Response text(int status, std::string body);
};

}  // namespace murmika::http
