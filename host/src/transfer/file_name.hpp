#pragma once
// Names offered in the save dialog: a name that came with a message must not pick a folder,
// hide itself, or hit a name Windows reserves for devices.
#include <string>
#include <string_view>

namespace murmika::transfer {

inline constexpr const char* kFallbackFileName = "murmika-ek";

// Always answers a non-empty name (UTF-8 in, UTF-8 out; invalid bytes become U+FFFD).
std::string sanitize_file_name(std::string_view name);

}  // namespace murmika::transfer
