#pragma once

// URL-safe base64 without padding, as JWT segments and tokens use it.

#include <optional>
#include <string>
#include <string_view>

namespace murmika::auth {

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

// Fresh random bytes from the system's generator, returned base64url-encoded.
std::string random_token(std::size_t bytes = 32);

// SHA-256 of text as lower-case hex; tokens are stored only in this form.
std::string sha256_hex(std::string_view text);

}  // namespace murmika::auth
