/*
 * Decides by plain text checks, without any lookup, whether a user name, e-mail address or
 * password is acceptable for an account.
 */
#include "accounts/account_rules.hpp"

#include "http/json_body.hpp"

namespace murmika::accounts {
namespace {

bool is_alnum_lower(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_valid_username(std::string_view username) {
    if (username.size() < 3 || username.size() > 32) return false;
    // Runs of letters and digits, joined by single separators; no separator at either end.
    bool previous_was_separator = true;
    // The flag starts as true, so ".bob" fails at its first character; "a._b" fails at the second
    // separator and "bob-" at the final return.
    for (const char c : username) {
        if (is_alnum_lower(c)) {
            previous_was_separator = false;
        } else if (c == '.' || c == '_' || c == '-') {
            if (previous_was_separator) return false;
            previous_was_separator = true;
        } else {
            return false;
        }
    }
    return !previous_was_separator;
}

bool is_valid_email(std::string_view email) {
    if (email.size() < 3 || email.size() > 254) return false;
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 ||
        email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    for (const char c : email) {
        // The cast keeps bytes above 127, as in UTF-8 letters, from counting as negative and being
        // refused as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>' || c == '"' || c == ',' ||
            c == ';' || c == '\\' || c == '(' || c == ')' || c == '[' || c == ']') {
            return false;
        }
    }
    const auto domain = email.substr(at + 1);
    const auto dot = domain.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size() &&
           domain.find("..") == std::string_view::npos && domain.front() != '.';
}

bool is_valid_password(std::string_view password) {
    const auto length = http::utf8_length(password);
    // The minimum counts characters and the maximum counts bytes: eight two-byte letters are 16
    // bytes and long enough.
    return length >= kMinPasswordLength && password.size() <= kMaxPasswordLength;
}

}  // namespace murmika::accounts
