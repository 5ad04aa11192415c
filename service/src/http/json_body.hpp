#pragma once

// Reading JSON request bodies with clear 400 answers: a handler states which fields it needs
// and of what type, and never touches a malformed body.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/request.hpp"

namespace murmika::http {

// The body as a JSON object; an empty body counts as {}. Anything else: 400
// "common.request_invalid".
nlohmann::json json_object_body(const Request& request);

// Field readers. Missing/null gives nullopt for the optional ones; a present value of the wrong
// type is always 400 "common.request_invalid" with metadata {"field": name}.
std::string required_string(const nlohmann::json& body, std::string_view field);
std::optional<std::string> optional_string(const nlohmann::json& body, std::string_view field);
std::optional<bool> optional_bool(const nlohmann::json& body, std::string_view field);
std::optional<std::int64_t> optional_integer(const nlohmann::json& body, std::string_view field);
std::vector<std::string> string_list(const nlohmann::json& body, std::string_view field);

// Whitespace trimmed at both ends (ASCII whitespace).
std::string trim(std::string_view text);

// Number of Unicode code points in UTF-8 text (length limits are in characters, not bytes).
std::size_t utf8_length(std::string_view text);

}  // namespace murmika::http
