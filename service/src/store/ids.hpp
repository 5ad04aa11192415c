#pragma once

// Identifiers and timestamps as the service writes them into rows and records.

#include <chrono>
#include <string>

namespace murmika::store {

// A random version-4 UUID in its usual text form; identifiers are opaque to clients.
std::string new_id();

// ISO 8601 UTC with milliseconds and "Z", e.g. 2026-12-15T07:01:02.345Z.
std::string iso_timestamp(std::chrono::system_clock::time_point at);
std::string now_timestamp();

}  // namespace murmika::store
