#pragma once

// Size limits of everything the service reads from the network.

#include <cstddef>

namespace murmika::http::limits {

inline constexpr std::size_t kHeaderBytes = 16 * 1024;
inline constexpr std::size_t kJsonBodyBytes = 1024 * 1024;
// The storage form post: the file plus its fields and multipart framing.
inline constexpr std::size_t kUploadBodyBytes = 25 * 1024 * 1024 + 64 * 1024;

}  // namespace murmika::http::limits
