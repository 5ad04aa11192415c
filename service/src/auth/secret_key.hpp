#pragma once

// Signing keys live in the data directory, created on first start with owner-only permissions.
// They are never built in and never printed.

#include <filesystem>
#include <string>

namespace murmika::auth {

// Reads the 32-byte key at `file`, or creates it (mode 0600) when absent. Throws
// std::runtime_error when the file exists with the wrong size or cannot be written.
std::string load_or_create_key(const std::filesystem::path& file);

}  // namespace murmika::auth
