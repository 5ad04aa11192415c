// The JSON body reader: any bytes as a request body, then every field reader on the result.
// Refusals are ApiError (a 400); anything else escaping, or a sanitizer report, is a fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/api_error.hpp"
#include "http/json_body.hpp"

using namespace murmika::http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Request request;
    request.body.assign(reinterpret_cast<const char*>(data), size);
    nlohmann::json body;
    try {
        body = json_object_body(request);
    } catch (const ApiError&) {
        return 0;
    }
    for (const auto& [key, value] : body.items()) {
        (void)value;
        try {
            const auto text = optional_string(body, key);
            if (text) {
                (void)trim(*text);
                (void)utf8_length(*text);
            }
        } catch (const ApiError&) {
        }
        try {
            (void)optional_bool(body, key);
        } catch (const ApiError&) {
        }
        try {
            (void)optional_integer(body, key);
        } catch (const ApiError&) {
        }
        try {
            (void)string_list(body, key);
        } catch (const ApiError&) {
        }
        try {
            (void)required_string(body, key);
        } catch (const ApiError&) {
        }
    }
    (void)utf8_length(request.body);
    (void)trim(request.body);
    return 0;
}
