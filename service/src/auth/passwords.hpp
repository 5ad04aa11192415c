#pragma once

// Argon2id password hashes in libsodium's self-describing string form.

#include <string>
#include <string_view>

namespace murmika::auth {

std::string hash_password(std::string_view password);
bool verify_password(std::string_view stored_hash, std::string_view password);

}  // namespace murmika::auth
