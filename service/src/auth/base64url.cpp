/*
 * Wraps libsodium's base64, random and SHA-256 calls in std::string form for the token code.
 */
#include "auth/base64url.hpp"

#include <sodium.h>

#include <vector>

namespace murmika::auth {

std::string base64url_encode(std::string_view bytes) {
    const auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The computed length includes a terminating NUL, which the resize below removes: 3 bytes need
    // a buffer of 5 and give 4 characters.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    // Decoded data is never longer than its base64 text, so this size is enough.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // When given an end pointer, libsodium stops at the first invalid character without failing,
    // so comparing end with the end of the text is what rejects trailing characters.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string random_token(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return base64url_encode(raw);
}

std::string sha256_hex(std::string_view text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace murmika::auth
