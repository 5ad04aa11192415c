#pragma once

// A write that failed for lack of disk space, whichever layer saw it (the database, a file). The
// router answers such failures with 507 "common.storage_full": the request changed nothing and
// may be repeated once space is freed.

#include <exception>

namespace murmika::http {

bool is_storage_full(const std::exception& error);

// The code and message of that answer, for places that answer it themselves (upload streams).
inline constexpr int kStorageFullStatus = 507;
inline constexpr const char* kStorageFullCode = "common.storage_full";
inline constexpr const char* kStorageFullMessage = "The service has run out of storage space.";

}  // namespace murmika::http
