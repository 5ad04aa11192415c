/*
 * Computes the MAC through libsodium's init, update and final calls, which take a key of any
 * length, unlike the one-shot call with its fixed-size key.
 */
#include "auth/hmac.hpp"

#include <sodium.h>

namespace murmika::auth {

std::string hmac_sha256(std::string_view key, std::string_view input) {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(input.data()),
                                  input.size());
    crypto_auth_hmacsha256_final(&state, mac);
    // The length is given explicitly because the MAC may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

}  // namespace murmika::auth
