/*
 * Reads a whole-number count from the query string, rejecting malformed values and capping large
 * ones.
 */
#include "messages/page_query.hpp"

#include <charconv>

#include "http/api_error.hpp"

namespace murmika::messages {

std::int64_t count_query(const http::Request& r, const char* name, std::int64_t fallback,
                         std::int64_t max) {
    const auto raw = r.query_value(name);
    if (!raw || raw->empty()) return fallback;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
    // Checking the end pointer refuses trailing text: "12abc" parses as 12 but stops early.
    // Overflow is reported through ec.
    if (ec != std::errc() || end != raw->data() + raw->size() || value < 0) {
        throw http::ApiError::bad_request("messages.request_invalid", "A number is not valid.",
                                          {{"field", name}});
    }
    // With a max of 100, 250 becomes 100 without an error.
    return std::min(value, max);
}

}  // namespace murmika::messages
