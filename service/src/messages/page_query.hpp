#pragma once

// Counts given in a page request's query (`limit`, `before`, `after`).

#include <cstdint>

#include "http/request.hpp"

namespace murmika::messages {

// The named count, `fallback` when absent, at most `max`; 400 "messages.request_invalid" when
// it is not a whole number of zero or more.
std::int64_t count_query(const http::Request& r, const char* name, std::int64_t fallback,
                         std::int64_t max);

}  // namespace murmika::messages
