/*
 * Parses a request body into a JSON object and reads typed fields out of it. A handler calls
 * json_object_body first and passes the result to the field readers, which look fields up through
 * field_of and report a wrong type through invalid_field. Every refusal is an ApiError with status
 * 400. trim and utf8_length stand apart and work on plain text.
 */
#include "http/json_body.hpp"

#include "http/api_error.hpp"

namespace murmika::http {
namespace {

// Being noreturn, it lets the readers use the value straight after their check.
[[noreturn]] void invalid_field(std::string_view field) {
    throw ApiError::bad_request("common.request_invalid",
                                "The field '" + std::string(field) + "' is not valid.",
                                {{"field", field}});
}

// An explicit null counts as missing, so callers cannot tell the two apart. The pointer refers
// into body and must not outlive it.
const nlohmann::json* field_of(const nlohmann::json& body, std::string_view field) {
    const auto found = body.find(std::string(field));
    if (found == body.end() || found->is_null()) return nullptr;
    return &*found;
}

}  // namespace

nlohmann::json json_object_body(const Request& request) {
    // No body at all reads as {}, so a missing required field is reported by name later on.
    if (request.body.empty()) return nlohmann::json::object();
    // The false turns parse exceptions off; broken JSON yields a discarded value, refused below
    // together with arrays and scalars.
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        throw ApiError::bad_request("common.request_invalid",
                                    "The request body must be a JSON object.");
    }
    return body;
}

std::string required_string(const nlohmann::json& body, std::string_view field) {
    const auto* value = field_of(body, field);
    // An empty string passes; only a missing, null or non-string value is refused.
    if (!value || !value->is_string()) invalid_field(field);
    return value->get<std::string>();
}

std::optional<std::string> optional_string(const nlohmann::json& body, std::string_view field) {
    const auto* value = field_of(body, field);
    if (!value) return std::nullopt;
    if (!value->is_string()) invalid_field(field);
    return value->get<std::string>();
}

std::optional<bool> optional_bool(const nlohmann::json& body, std::string_view field) {
    const auto* value = field_of(body, field);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) invalid_field(field);
    return value->get<bool>();
}

std::optional<std::int64_t> optional_integer(const nlohmann::json& body, std::string_view field) {
    const auto* value = field_of(body, field);
    if (!value) return std::nullopt;
    // The check goes by JSON number type: 3 passes, 3.0 is a float and is refused.
    if (!value->is_number_integer()) invalid_field(field);
    return value->get<std::int64_t>();
}

// A missing field gives an empty list, and a single item that is not a string refuses the whole
// request.
std::vector<std::string> string_list(const nlohmann::json& body, std::string_view field) {
    const auto* value = field_of(body, field);
    if (!value) return {};
    if (!value->is_array()) invalid_field(field);
    std::vector<std::string> out;
    for (const auto& item : *value) {
        if (!item.is_string()) invalid_field(field);
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::string trim(std::string_view text) {
    const auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes have the form 10xxxxxx and are skipped, so this counts code points:
        // "é" is C3 A9 and counts as 1. The text is not validated.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace murmika::http
