#pragma once

// HMAC-SHA256 (libsodium), the signature of every token and form the service hands out.

#include <string>
#include <string_view>

namespace murmika::auth {

// The 32 raw bytes of the MAC.
std::string hmac_sha256(std::string_view key, std::string_view input);

}  // namespace murmika::auth
