/*
 * Hashes and checks passwords with Argon2id through libsodium; the stored string carries its own
 * salt and cost settings.
 */
#include "auth/passwords.hpp"

#include <sodium.h>

#include <stdexcept>

namespace murmika::auth {

// A fresh salt on each call gives the same password different strings, so compare through
// verify_password and not by equality.
std::string hash_password(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
    // crypto_pwhash_str_verify needs a NUL-terminated hash.
    const std::string hash(stored_hash);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace murmika::auth
