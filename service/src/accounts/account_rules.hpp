#pragma once

// What a new account's fields must look like. The sign-up form checks the same rules, but the
// service is the one that enforces them.

#include <string_view>

namespace murmika::accounts {

inline constexpr std::size_t kMinPasswordLength = 8;
// Argon2 works on any length; the cap only keeps one request from hashing megabytes.
inline constexpr std::size_t kMaxPasswordLength = 1024;
inline constexpr std::size_t kMaxDisplayNameLength = 64;

// 3 to 32 characters matching [a-z0-9]+([._-]?[a-z0-9]+)* (lower case only).
bool is_valid_username(std::string_view username);
// local@domain.tld with no spaces, one "@", a dot in the domain, at most 254 characters.
bool is_valid_email(std::string_view email);
bool is_valid_password(std::string_view password);

}  // namespace murmika::accounts
